// The right-hand panel area (rows 7 to 21, columns 20 to 78): its fill, the
// about panel and the unrecognised-kind notice. The error panel
// (error_panel) uses the same fill.
#pragma once

#include "console/text_screen.hpp"
#include "state/program_state.hpp"

namespace loramenu {

// Paints the panel area in the colour pair in force, then sets 7 on 0.
void fill_panel(TextScreen& screen);

RestartPoint show_about_panel(ProgramControl& control, TextScreen& screen);
RestartPoint show_unrecognised_kind_notice(ProgramControl& control, TextScreen& screen);

}  // namespace loramenu
