#include "actions/text_viewer.hpp"

#include "errors/location_codes.hpp"

namespace loramenu {

namespace {

constexpr std::string_view page_prompt = " Hit C to continue... Q to quit... ";
constexpr int first_line = 7, last_line = 22;

void show_prompt(TextScreen& s) {
  s.set_colours(31, 4);
  write_at(s, 23, 1, page_prompt);
  s.set_cursor(23, 42);
  s.set_colours(7, 0);
}

}  // namespace

RestartPoint view_text_file(ProgramControl& control, TextScreen& s, InputFiles& files,
                            bool& viewer_used, std::string_view title,
                            const std::string& file_name) {
  control.step(loc::view_title);
  s.set_colours(15, 4);
  write_at(s, 6, 1, title);
  control.step(loc::view_window);
  s.set_colours(7, 0);
  s.set_window(7, 24);
  control.step(loc::view_clear);
  s.clear_window();
  control.step(loc::view_flag);
  viewer_used = true;
  control.step(loc::view_install_panel);
  control.install_handler(FailureHandler::ErrorPanel);
  control.step(loc::view_open);
  files.open_for_reading(1, file_name);
  // A compressed document pages as the text it holds. One written in UTF-8
  // is shown through the PC's cells, its lines read as their codes; any
  // other is taken to be in the PC's own code page, as the program always
  // read it.
  files.settle_text_form(1, true);

  for (;;) {
    // The window is blank, with the cursor at its top: cleared on entry, and
    // after the key that turned the page before.
    control.step(loc::view_page);
    int n = first_line - 1;
    bool ended = false;
    for (;;) {
      control.step(loc::view_count);
      ++n;
      control.step(loc::view_end_test);
      if (files.at_end_of_file(1)) {
        ended = true;
        break;
      }
      control.step(loc::view_read_line);
      // The line goes through the screen's own rules: long lines wrap and
      // tabs advance. A lone LF ends a line as CR LF does, so a Linux text
      // pages sixteen lines at a time like a DOS one.
      const std::string line = files.read_page_line(1);
      s.write_text(line, Ending::EndLine);
      if (n == last_line) break;
    }
    if (ended) {
      control.step(loc::view_end_prompt);
      show_prompt(s);
      control.step(loc::view_end_key);
      if (!control.read_key()) return RestartPoint::InputEnded;
      break;
    }
    control.step(loc::view_page_prompt);
    show_prompt(s);
    control.step(loc::view_page_key);
    const std::optional<KeyText> key = control.read_key();
    if (!key) return RestartPoint::InputEnded;
    if (*key == "Q" || *key == "q") break;
    s.clear_window();
  }

  control.step(loc::view_close);
  files.close_all_files();
  control.step(loc::view_clear_after);
  s.set_window(6, 24);
  s.clear_window();
  return RestartPoint::DisplayRestart;
}

}  // namespace loramenu
