// What reaches the terminal beyond the cells: the bell, once a frame however
// many beeps the frame held.
#include <algorithm>
#include <string>

#include "e2e/action_screens.hpp"
#include "e2e/menu_screen_checks.hpp"
#include "e2e/tmux_driver.hpp"

namespace loramenu::testing {
namespace {

std::size_t bells(const std::string& bytes) { return std::count(bytes.begin(), bytes.end(), '\a'); }

bool page_waits(const Screen& s) {
  return s.text_at(6, 34, 13) == "DOCUMENTATION" && s.text_at(23, 1, 6) == " Hit C" &&
         !s.cursor_visible;
}

TEST(OutputEndToEnd, APageOfNineHundredAndSixtyBellsRingsOnce) {
  std::string page;
  for (int line = 1; line <= 16; ++line)
    page += "Line " + std::to_string(line) + std::string(60, '\a') + "\r\n";
  TempDir dir;
  dir.write_file("LORAMENU.CMD", actions::command_file({"Bells,BELLS.DOC,2"}));
  dir.write_file("BELLS.DOC", page + page);
  SessionOptions options = program_in(dir);
  options.record_output = true;
  TmuxSession session(options);
  const Screen menu = actions::start_menu(session);

  session.send_keys("Enter");
  ASSERT_TRUE(session.wait_until(
      [](const Screen& s) { return page_waits(s) && s.text_at(22, 1, 8) == "Line 16 "; },
      "the first page"));
  ASSERT_TRUE(session.wait_until([&](const Screen&) { return bells(session.output_bytes()) > 0; },
                                 "the bell"));
  EXPECT_EQ(bells(session.output_bytes()), 1u);
  // The bell comes after the page: nothing of the frame follows it.
  const std::string out = session.output_bytes();
  EXPECT_EQ(out.back(), '\a');
  EXPECT_LT(out.rfind(" Hit C to continue... "), out.find('\a'));

  // The second page rings once more, and the way back to the menu not at all.
  session.send_keys("C");
  ASSERT_TRUE(session.wait_until([&](const Screen&) { return bells(session.output_bytes()) == 2; },
                                 "the second page's bell"));
  session.send_keys("q");
  ASSERT_TRUE(actions::wait_for_screen(session, menu, "the rebuilt menu"));
  ASSERT_TRUE(actions::move_to_slot(session, 6));
  session.send_keys("Enter");
  ASSERT_EQ(session.wait_exit(), 0);
  EXPECT_EQ(bells(session.output_bytes()), 2u);
}

TEST(OutputEndToEnd, TheErrorPanelRingsOnceForItsTwoBeeps) {
  TempDir dir;
  dir.write_file("LORAMENU.CMD", actions::command_file({"Missing,NOFILE.DOC,2"}));
  SessionOptions options = program_in(dir);
  options.record_output = true;
  TmuxSession session(options);
  const Screen menu = actions::start_menu(session);
  session.send_keys("Enter");
  ASSERT_TRUE(actions::wait_for_error_panel(session, 53, 5050, actions::file_lines));
  ASSERT_TRUE(actions::eventually([&] { return bells(session.output_bytes()) > 0; }, "the bell"));
  EXPECT_EQ(bells(session.output_bytes()), 1u);
  EXPECT_EQ(session.output_bytes().back(), '\a');
  session.send_keys("Enter");
  EXPECT_TRUE(actions::wait_for_screen(session, menu, "the rebuilt menu"));
}

}  // namespace
}  // namespace loramenu::testing
