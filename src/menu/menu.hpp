// The command menu: the red box of eight slot names with its shadow and
// help box, the highlight that the arrow events move, and what RETURN does
// on the highlighted slot.
#pragma once

#include "commands/command_table.hpp"
#include "console/text_screen.hpp"
#include "control/program.hpp"

namespace loramenu {

void draw_menu_frame(TextScreen& screen, const CommandTable& table);

// The menu entry: the error panel becomes the failure handler again and
// slot 0 is highlighted.
Next enter_menu(Program& program);

// The slot state for slot k. It returns only when RETURN leads somewhere,
// with the restart point at which the program goes on.
Next select_slot(Program& program, int slot);

}  // namespace loramenu
