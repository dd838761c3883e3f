// What reaches the terminal beyond the cells: the bell, once a frame however
// many beeps the frame held, and the 7-bit output of a locale that is not
// UTF-8, where the line glyphs come through the DEC special graphics set and
// no byte of 0x80 or above is ever sent.
#include <algorithm>
#include <string>
#include <vector>

#include "console/cp437.hpp"
#include "e2e/action_screens.hpp"
#include "e2e/menu_screen_checks.hpp"
#include "e2e/probes.hpp"
#include "e2e/tmux_driver.hpp"
#include "support/libvterm_terminal.hpp"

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
  EXPECT_LT(out.rfind("Hit C to continue..."), out.find('\a'));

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

// A pane row as tmux keeps it: the characters the program sent, and under
// each a 'g' where it was drawn from the DEC special graphics set.
struct PaneRow {
  std::string text;
  std::string graphics;
};

std::vector<PaneRow> pane_rows(TmuxSession& session) {
  const Screen screen = session.capture();
  std::vector<PaneRow> rows(static_cast<std::size_t>(screen.rows()));
  for (int r = 1; r <= screen.rows(); ++r)
    for (int c = 1; c <= screen.cols(); ++c) {
      const Cell& cell = screen.at(r, c);
      rows[static_cast<std::size_t>(r - 1)].text += cell.glyph;
      rows[static_cast<std::size_t>(r - 1)].graphics += cell.graphics ? 'g' : '.';
    }
  return rows;
}

// What the program draws for a line of the PC set in 7-bit output.
PaneRow seven_bit_row(std::string_view line) {
  PaneRow row;
  for (const char c : line) {
    const SevenBitGlyph g = cp437_seven_bit(static_cast<std::uint8_t>(c));
    row.text += g.ch;
    row.graphics += g.graphics ? 'g' : '.';
  }
  row.text.resize(80, ' ');
  row.graphics.resize(80, '.');
  return row;
}

::testing::AssertionResult page_shows(TmuxSession& session, const std::vector<std::string>& lines) {
  const std::vector<PaneRow> rows = pane_rows(session);
  if (rows.size() < 22) return ::testing::AssertionFailure() << "a capture of " << rows.size();
  for (std::size_t i = 0; i < 16; ++i) {
    const PaneRow expected = seven_bit_row(i < lines.size() ? lines[i] : "");
    const PaneRow& shown = rows[6 + i];
    if (shown.text != expected.text || shown.graphics != expected.graphics)
      return ::testing::AssertionFailure() << "row " << 7 + i << ":\n  shown    " << shown.text
                                           << "\n           " << shown.graphics << "\n  expected "
                                           << expected.text << "\n           " << expected.graphics;
  }
  return ::testing::AssertionSuccess();
}

// Under LC_ALL=C: the sample manual's boxes through the DEC set, page by
// page; a prompt with the cursor shown; the break's text; and from the first
// byte to the last, nothing of 0x80 or above and nothing but the renderer's
// own sequences.
TEST(OutputEndToEnd, ACLocaleGetsSevenBitsAndTheManualsLinesFromTheDecSet) {
  const std::vector<std::vector<std::string>> pages = actions::sample_manual_pages();
  // Standard output elsewhere, so that the break ends the program without
  // waiting for a key; the screen still goes to the terminal.
  SessionOptions options = program_in(actions::sample_collection, "", " >/dev/null");
  options.environment = {{"LC_ALL", "C"}};
  options.record_output = true;
  TmuxSession session(options);
  const Screen menu = actions::start_menu(session);
  ASSERT_EQ(menu.text_at(10, 2, 15), "Read the manual");
  session.send_keys("Enter");
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    ASSERT_TRUE(session.wait_until(
        [&](const Screen& s) { return page_waits(s) && page_shows(session, pages[i]); },
        "the page"))
        << page_shows(session, pages[i]).message();
    if (i == 0) {
      // The double box at the top, as the terminal holds it.
      const std::vector<PaneRow> rows = pane_rows(session);
      EXPECT_EQ(rows[6].text.substr(0, 60), "l" + std::string(58, 'q') + "k");
      EXPECT_EQ(rows[6].graphics.substr(0, 61), std::string(60, 'g') + ".");
      EXPECT_EQ(rows[7].text.substr(0, 60),
                "x          LORAMENU  -  Shareware Manager System           x");
      EXPECT_EQ(rows[7].graphics.substr(0, 60), "g" + std::string(58, '.') + "g");
    }
    session.send_keys("C");
  }
  if (pages.back().size() == 16) session.send_keys("C");
  ASSERT_TRUE(actions::wait_for_screen(session, menu, "the rebuilt menu"));

  // The about panel's prompt shows the cursor; Ctrl+C there is the break.
  session.send_keys("Up");
  ASSERT_TRUE(wait_menu_on(session, 7));
  session.send_keys("Enter");
  ASSERT_TRUE(session.wait_until([](const Screen& s) { return waits_at(s, 21, 55); },
                                 "the about panel's prompt"));
  session.send_keys("C-c");
  ASSERT_TRUE(session.wait_until([](const Screen& s) { return s.text_at(21, 55, 7) == "*Break*"; },
                                 "the break"));
  ASSERT_EQ(session.wait_exit(), 0);

  const std::string out = session.output_bytes();
  for (std::size_t i = 0; i < out.size(); ++i)
    ASSERT_LT(static_cast<unsigned char>(out[i]), 0x80) << "byte " << i << " of " << out.size();
  // The texts of the break bring their own line ends.
  EXPECT_TRUE(follows_output_rule(out.substr(0, out.find("*Break*"))));
  EXPECT_NE(out.find("\x1b(0"), std::string::npos);
  EXPECT_NE(out.find("\x1b[4 q"), std::string::npos) << "the cursor's shape at the prompt";
  const std::size_t text = out.find("*Break*");
  const std::size_t ascii = out.rfind("\x1b(B", text);
  ASSERT_NE(ascii, std::string::npos);
  EXPECT_LT(out.rfind("\x1b(0", text), ascii) << "the break's text in ASCII";
  // And the way out chooses ASCII again whatever it interrupted.
  EXPECT_TRUE(out.ends_with("\x1b[0m\x1b(B\x0f\x1b[0 q\x1b[?25h"))
      << readable_bytes(out.substr(out.size() - 40));
}

}  // namespace
}  // namespace loramenu::testing
