// The right-hand panel area (rows 7 to 21, columns 20 to 78): its fill, the
// about panel and the unrecognised-kind notice. The error panel uses the
// same fill and lives with the errors.
#pragma once

#include "console/text_screen.hpp"
#include "control/program.hpp"

namespace loramenu {

// Paints the panel area in the colour pair in force, then sets 7 on 0.
void fill_panel(TextScreen& screen);

Next show_about_panel(Program& program);
Next show_unrecognised_kind_notice(Program& program);

}  // namespace loramenu
