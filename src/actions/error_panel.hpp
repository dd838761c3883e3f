// The error panel: every failure outside the command-table load ends here.
// It shows the error number, the location code and one of five message
// sets, waits for RETURN, tidies up and names the restart point. It sits in
// the panel area beside the other panels; the failure model it reports on
// is errors/.
#pragma once

#include <array>
#include <string_view>

#include "commands/input_files.hpp"
#include "console/text_screen.hpp"
#include "errors/error_numbers.hpp"
#include "errors/location_codes.hpp"
#include "state/program_state.hpp"

namespace loramenu {

using MessageSet = std::array<std::string_view, 4>;

// The lines written at rows 13, 14, 15 and 17 for this failure.
MessageSet message_set(ErrorNumber number, LocationCode location);

RestartPoint show_error_panel(ProgramControl& control, TextScreen& screen, InputFiles& files,
                              ProgramState& state, ErrorNumber number, LocationCode location);

}  // namespace loramenu
