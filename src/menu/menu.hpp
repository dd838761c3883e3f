// The command menu: the red box of eight slot names with its shadow and
// help box, the highlight that the arrow events move, and RETURN on the
// highlighted slot. What RETURN leads to is the restart loop's to run
// (control/restart_loop); the menu says which slot it was.
#pragma once

#include "commands/command_table.hpp"
#include "console/arrow_events.hpp"
#include "console/text_screen.hpp"
#include "menu/menu_state.hpp"
#include "state/program_state.hpp"

namespace loramenu {

void draw_menu_frame(TextScreen& screen, const CommandTable& table);

// The menu entry: the error panel becomes the failure handler again and
// slot 0 is highlighted.
int enter_menu(ProgramControl& control, ArrowEvents& arrows, TextScreen& screen,
               const CommandTable& table, MenuState& menu);

// The slot state for slot k. It returns only when RETURN is pressed, with
// the arrows off and the slot it was pressed on; an arrow event leaves it
// for the slot state of the neighbour.
int select_slot(ProgramControl& control, ArrowEvents& arrows, TextScreen& screen,
                const CommandTable& table, MenuState& menu, int slot);

}  // namespace loramenu
