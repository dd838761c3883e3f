/*
 * Closes the files, clears the window and draws the bar in three adjoining pieces, naming each
 * step before its work so that a failure is placed there.
 */
#include "control/exit_screen.hpp"

#include "errors/location_codes.hpp"

namespace loramenu {

ProgramEnd show_exit_screen(StepControl& steps, TextScreen& s, InputFiles& files) {
  steps.step(loc::exit_close);
  s.set_colours(7, 0);
  files.close_all_files();
  steps.step(loc::exit_clear);
  s.clear_window();
  steps.step(loc::exit_bar);
  s.set_cursor(1, 1);
  s.set_colours(15, 1);
  s.write_text(" VANTOLA ", Ending::EndLine);
  // Columns 1 to 9 are filled, the next ten characters reach 19, and the notice starts at 20.
  s.set_cursor(1, 10);
  s.set_colours(14, 1);
  s.write_text("Shareware ", Ending::EndLine);
  s.set_cursor(1, 20);
  s.set_colours(7, 1);
  s.write_text(exit_notice_line, Ending::EndLine);
  steps.step(loc::exit_end);
  s.set_colours(7, 0);
  return ProgramEnd{0, true};
}

}  // namespace loramenu
