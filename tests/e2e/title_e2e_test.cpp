// The real program in an 80 x 25 pane, started in an empty directory: the
// banner and footer it draws at start, then the way out through the exit
// entry and the single blue bar it leaves on the terminal.
#include <string>

#include "e2e/menu_screen_checks.hpp"
#include "e2e/tmux_driver.hpp"

namespace loramenu::testing {
namespace {

// Rows 1 to 5, one character per cell: '.' the blue band, '#' a white
// letter cell and '%' a brown one (spaces, so only the background shows),
// 'T' the words at the right (15 on 1).
constexpr const char* banner_picture = R"(
..##....##.########..##....##.%%%%%%%%.%%%%%%%%.%%......%%%%%%%%................
..##....##.##.....##.####..##....%%....%%....%%.%%......%%....%%..TTTTTTTTT.....
..##....##.#########.##.##.##....%%....%%....%%.%%......%%%%%%%%................
....####...##.....##.##..####....%%....%%....%%.%%......%%....%%..TTTTTTT.......
.....##....##.....##.##....##....%%....%%%%%%%%.%%%%%%%.%%....%%................)";

char banner_cell(const Cell& cell) {
  if (cell.blank()) return cell.bg == 1 ? '.' : cell.bg == 7 ? '#' : cell.bg == 6 ? '%' : '?';
  if (cell.blink) return '!';
  if (cell.fg == 15 && cell.bg == 1) return 'T';
  return '?';
}

constexpr const char* menu_background = R"(
kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk
kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk
rrrrrrrrrrrrrrrrkbkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk
kkkkkkkkkkkkkkkkkbkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk
rrrrrrrrrrrrrrrrkbkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk
rrrrrrrrrrrrrrrrkbkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk
rrrrrrrrrrrrrrrrkbkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk
rrrrrrrrrrrrrrrrkbkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk
rrrrrrrrrrrrrrrrkbkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk
rrrrrrrrrrrrrrrrkbkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk
rrrrrrrrrrrrrrrrkbkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk
rrrrrrrrrrrrrrrrkbkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk
kkkkkkkkkkkkkkkkkbkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk
bbbbbbbbbbbbbbbbbbkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk
bbbbbbbbbbbbbbbbbbkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk
bbbbbbbbbbbbbbbbbbkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk
kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk)";

// The exit screen: '.' a blank cell on black, the bar's parts 'V' (15 on
// 1), 'S' (14 on 1) and 'n' (7 on 1); a blank cell of the bar shows only
// its blue, '_'.
char exit_cell(const Cell& cell) {
  if (cell.blank()) return cell.bg == 0 ? '.' : cell.bg == 1 ? '_' : '?';
  if (cell.blink) return '!';
  if (cell.fg == 7 && cell.bg == 0) return 'x';
  if (cell.fg == 15 && cell.bg == 1) return 'V';
  if (cell.fg == 14 && cell.bg == 1) return 'S';
  if (cell.fg == 7 && cell.bg == 1) return 'n';
  return '?';
}

TEST(TitleEndToEnd, BannerAndFooterThenExitScreen) {
  TempDir empty;
  TmuxSession session(program_in(empty));
  ASSERT_TRUE(wait_menu_on(session, 0));
  const Screen menu = session.capture();

  // Banner: the letters in their cells, the band blue everywhere else.
  EXPECT_TRUE(picture_matches(menu, 1, banner_cell, banner_picture));
  EXPECT_TRUE(rows_match(
      menu, 1,
      "\n\n" + std::string(66, ' ') + "Shareware\n\n" + std::string(66, ' ') + "Manager\n\n"));
  EXPECT_TRUE(span_is(menu, 2, 67, "Shareware", 15, 1));
  EXPECT_TRUE(span_is(menu, 4, 67, "Manager", 15, 1));

  // Footer: the red box, the column between left as the start cleared it,
  // the black-on-white information line, the last column untouched too.
  EXPECT_TRUE(span_is(menu, 23, 1, "     VANTOLA      ", 15, 4));
  EXPECT_TRUE(span_is(menu, 23, 19, " ", 7, 0));
  EXPECT_TRUE(picture_matches(menu, 23, Layer::Background,
                              std::string(18, 'r') + "k" + std::string(60, 'w') + "k"));
  std::string footer_letters;
  for (int c = 1; c <= 80; ++c)
    footer_letters += menu.at(23, c).blank() ? '-' : c <= 18 ? 'W' : 'k';
  EXPECT_TRUE(picture_matches(menu, 23, Layer::Foreground, footer_letters));
  EXPECT_NE(menu.text_at(23, 20, 60).find_first_not_of(' '), std::string::npos)
      << "blank information line\n"
      << menu.dump();

  // Between banner and footer only the menu frame: rows 6 and 7, the panel
  // area and row 22 stay as the start cleared them.
  EXPECT_TRUE(rows_match(menu, 6, "\n\n"));
  EXPECT_TRUE(rows_match(menu, 8, fallback_menu_rows));
  EXPECT_TRUE(rows_match(menu, 22, "\n"));
  EXPECT_TRUE(picture_matches(menu, 6, Layer::Background, menu_background));

  // Out through slot 6, one key at a time: two presses in one read may count once.
  session.send_keys("Up");
  ASSERT_TRUE(session.wait_until([](const Screen& s) { return highlighted(s, 7); }, "slot 7"));
  session.send_keys("Up");
  ASSERT_TRUE(session.wait_until([](const Screen& s) { return highlighted(s, 6); }, "slot 6"));
  session.send_keys("Enter");
  ASSERT_EQ(session.wait_exit(), 0);

  // One blue bar across row 1, columns 1 to 78; every other cell blank as the
  // clear left it, and the cursor where the shell goes on.
  const Screen exit = session.capture();
  EXPECT_TRUE(span_is(exit, 1, 1, " VANTOLA ", 15, 1));
  EXPECT_TRUE(span_is(exit, 1, 10, "Shareware ", 14, 1));
  const std::string notice = exit.text_at(1, 20, 59);
  EXPECT_NE(notice.find_first_not_of(' '), std::string::npos) << "no notice\n" << exit.dump();
  std::string expected;
  for (int c = 1; c <= 80; ++c)
    expected += c > 78 ? '.' : exit.at(1, c).blank() ? '_' : c <= 9 ? 'V' : c <= 19 ? 'S' : 'n';
  for (int r = 2; r <= 25; ++r) expected += "\n" + std::string(80, '.');
  EXPECT_TRUE(picture_matches(exit, 1, exit_cell, expected));
  EXPECT_EQ(exit.cursor_row, 2) << exit.dump();
  EXPECT_EQ(exit.cursor_col, 1) << exit.dump();
  EXPECT_TRUE(exit.cursor_visible) << exit.dump();

  EXPECT_EQ(session.stty_after(), session.stty_before());
  EXPECT_EQ(session.tty_blocking_after(), true);
  EXPECT_TRUE(session.modes_restored());
  EXPECT_TRUE(session.wait_no_leftovers());
}

}  // namespace
}  // namespace loramenu::testing
