// The command menu: the red box of eight slot names with its shadow and
// help box, the highlight that the arrow events move, and RETURN on the
// highlighted slot. The menu says how it was left; where control goes then
// is the restart loop's (control/restart_loop).
#pragma once

#include "commands/command_table.hpp"
#include "console/arrow_events.hpp"
#include "console/text_screen.hpp"
#include "menu/menu_state.hpp"
#include "state/program_state.hpp"

namespace loramenu {

// How the menu was left: RETURN on a slot, for the restart loop to act on,
// an arrow event delivered to its handler, the slot it highlights next, or
// the end of redirected input, which ends the program.
struct MenuChoice {
  enum class By { Return, Arrow, InputEnded };
  By by;
  int slot;
};

void draw_menu_frame(TextScreen& screen, const CommandTable& table);

// The menu entry: the error panel becomes the failure handler again and
// slot 0 is highlighted.
MenuChoice enter_menu(ProgramControl& control, ArrowEvents& arrows, TextScreen& screen,
                      const CommandTable& table, MenuState& menu);

// The slot state for slot k: the slot highlighted, its neighbours bound to
// the arrow events, and the poll. It is left by RETURN, with the arrows
// off, or by an arrow event, for the slot state of the neighbour.
MenuChoice select_slot(ProgramControl& control, ArrowEvents& arrows, TextScreen& screen,
                       const CommandTable& table, MenuState& menu, int slot);

}  // namespace loramenu
