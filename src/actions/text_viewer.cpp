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

Next view_text_file(Program& program, std::string_view title, const std::string& file_name) {
  TextScreen& s = program.screen();
  program.step(loc::view_title);
  s.set_colours(15, 4);
  write_at(s, 6, 1, title);
  program.step(loc::view_window);
  s.set_colours(7, 0);
  s.set_window(7, 24);
  program.step(loc::view_clear);
  s.clear_window();
  program.step(loc::view_flag);
  program.viewer_used = "YES";
  program.step(loc::view_install_panel);
  program.install_handler(FailureHandler::ErrorPanel);
  program.step(loc::view_open);
  program.files.open_for_reading(1, file_name);

  for (;;) {
    program.step(loc::view_page);
    int n = first_line - 1;
    s.clear_window();
    bool ended = false;
    for (;;) {
      program.step(loc::view_count);
      ++n;
      program.step(loc::view_end_test);
      if (program.files.at_end_of_file(1)) {
        ended = true;
        break;
      }
      program.step(loc::view_read_line);
      // The line goes through the screen's own rules: long lines wrap, tabs
      // advance, line ends inside it start new rows.
      s.write_text(program.files.read_line(1), Ending::EndLine);
      if (n == last_line) break;
    }
    if (ended) {
      program.step(loc::view_end_prompt);
      show_prompt(s);
      program.step(loc::view_end_key);
      program.keyboard.read_key();
      break;
    }
    program.step(loc::view_page_prompt);
    show_prompt(s);
    program.step(loc::view_page_key);
    const KeyText key = program.keyboard.read_key();
    if (key == "Q" || key == "q") break;
    s.clear_window();
  }

  program.step(loc::view_close);
  program.files.close_all_files();
  program.step(loc::view_clear_after);
  s.set_window(6, 24);
  s.clear_window();
  return {RestartPoint::DisplayRestart};
}

}  // namespace loramenu
