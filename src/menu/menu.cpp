#include "menu/menu.hpp"

#include "errors/location_codes.hpp"

namespace loramenu {

namespace {
constexpr int first_slot_row = 10;
int previous_of(int slot) { return (slot + slot_count - 1) % slot_count; }
int next_of(int slot) { return (slot + 1) % slot_count; }
}  // namespace

void draw_menu_frame(TextScreen& s, const CommandTable& table) {
  s.set_colours(15, 4);
  write_at(s, 8, 1, "    COMMANDS    ");
  s.set_colours(7, 1);
  write_at(s, 8, 18, " ");
  write_at(s, 9, 18, " ");
  s.set_colours(7, 4);
  for (int i = 0; i < slot_count; ++i) {
    const int row = first_slot_row + i;
    write_at(s, row, 1, "                ");
    write_at(s, row, 2, table[i].name);
    // The shadow goes back over a name that ran past the box.
    s.set_colours(7, 1);
    write_at(s, row, 18, " ");
    s.set_colours(7, 4);
  }
  s.set_colours(7, 1);
  write_at(s, 18, 18, " ");
  write_at(s, 19, 1, "   Use  ^ v  to   ");
  write_at(s, 20, 1, "  select command; ");
  write_at(s, 21, 1, "  RETURN  to run. ");
  s.set_colours(31, 1);
  write_at(s, 19, 9, "^ v");
  write_at(s, 21, 3, "RETURN");
  s.set_colours(7, 1);
}

MenuChoice enter_menu(ProgramControl& control, ArrowEvents& arrows, TextScreen& screen,
                      const CommandTable& table, MenuState& menu) {
  control.install_handler(FailureHandler::ErrorPanel);
  return select_slot(control, arrows, screen, table, menu, 0);
}

MenuChoice select_slot(ProgramControl& control, ArrowEvents& arrows, TextScreen& s,
                       const CommandTable& table, MenuState& m, int slot) {
  // Filling the state, the redraw and the bindings are one step: no arrow
  // event comes between them.
  control.continue_step(loc::menu_slot_state);
  const int previous = previous_of(slot), next = next_of(slot);
  m.slot = slot;

  s.set_colours(15, 4);
  write_at(s, first_slot_row + slot, 2, table[slot].name);
  s.set_colours(7, 4);
  write_at(s, first_slot_row + previous, 2, table[previous].name);
  write_at(s, first_slot_row + next, 2, table[next].name);
  s.set_colours(7, 0);

  arrows.bind_arrow_event(ArrowEvent::Up, previous);
  arrows.bind_arrow_event(ArrowEvent::Down, next);
  arrows.arrow_trapping_on(ArrowEvent::Up);
  arrows.arrow_trapping_on(ArrowEvent::Down);

  for (;;) {
    // Each pass of the poll is a step: an arrow event is delivered here,
    // and the slot state of its slot takes the place of this one.
    if (const auto to = control.menu_step(loc::menu_poll)) return {MenuChoice::By::Arrow, *to};
    const std::optional<KeyText> polled = control.poll_key();
    if (!polled) return {MenuChoice::By::InputEnded, slot};
    const KeyText& key = *polled;
    if (key.empty()) {
      // Nothing waits: sleep until a key or an arrow press comes, which
      // keeps the order of events of a tight poll without its cost.
      control.wait();
      continue;
    }
    if (character_code(key) == '\r') {
      // Arrows are turned off before anything else happens, so that a
      // press made as RETURN is acted upon never moves the highlight
      // afterwards.
      control.arrows_off();
      return {MenuChoice::By::Return, slot};
    }
  }
}

}  // namespace loramenu
