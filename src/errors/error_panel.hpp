// The error panel: every failure outside the command-table load ends here.
// It shows the error number, the location code and one of five message
// sets, waits for RETURN, tidies up and names the restart point.
#pragma once

#include <array>
#include <string_view>

#include "control/program.hpp"
#include "errors/error_numbers.hpp"
#include "errors/location_codes.hpp"

namespace loramenu {

using MessageSet = std::array<std::string_view, 4>;

// The lines written at rows 13, 14, 15 and 17 for this failure.
MessageSet message_set(ErrorNumber number, LocationCode location);

Next show_error_panel(Program& program, ErrorNumber number, LocationCode location);

}  // namespace loramenu
