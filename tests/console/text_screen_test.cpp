/*
 * Checks a text screen of 25 rows and 80 columns: text and control codes go in, and cells, cursor,
 * window, colours and the set of changed rows are read back. Several tests start with a letter on
 * each row and compare column 1 afterwards, so a scroll or a clear shows as shifted or missing
 * letters. Setting the window also moves the cursor, so the tests set the window first. Column 81
 * stands for a full row whose advance is still pending.
 */
#include "console/text_screen.hpp"

#include <gtest/gtest.h>

#include <string>

#include "errors/jumps.hpp"
#include "support/failures.hpp"

namespace loramenu {
namespace {

using testing::failure_of;

struct CountingBell : BeepListener {
  int beeps = 0;
  void beep() override { ++beeps; }
};

// A screen with something on every row, so that clears and scrolls show.
TextScreen filled_screen() {
  TextScreen s;
  // Opens the window down to row 25. A new screen's window ends at row 24, and a line end on row
  // 25 would then scroll only the rows above it.
  s.reset_window();
  for (int r = 1; r <= 25; ++r) {
    s.set_cursor(r, 1);
    s.write_text(std::string(1, static_cast<char>('A' + r - 1)), Ending::StayOnLine);
  }
  return s;
}

std::string first_column(const TextScreen& s) {
  std::string text;
  for (int r = 1; r <= 25; ++r) text += static_cast<char>(s.cell(r, 1).code);
  return text;
}

TEST(TextScreen, StartsBlankInGreyOnBlackWithWindowOfRowsOneToTwentyFour) {
  TextScreen s;
  EXPECT_EQ(s.window_top(), 1);
  EXPECT_EQ(s.window_bottom(), 24);
  EXPECT_EQ(s.attribute(), 0x07);
  EXPECT_EQ(s.cell(25, 80), (Cell{' ', 0x07}));
}

TEST(TextScreen, AttributeFollowsThePcLayout) {
  // Colour 31 on 4 gives 0xCF: 16 of the 31 becomes the top bit, the remaining 15 the low four
  // bits, and 4 the three bits between. A background keeps just its low three bits, so 14 counts
  // as 6 and gives 0x61.
  struct Case {
    int fg, bg;
    std::uint8_t attr;
  } cases[] = {{7, 0, 0x07}, {31, 4, 0xCF}, {1, 14, 0x61}, {15, 1, 0x1F},
               {0, 7, 0x70}, {16, 0, 0x80}, {14, 9, 0x1E}};
  for (const Case& c : cases) EXPECT_EQ(TextScreen::attribute_of(c.fg, c.bg), c.attr) << c.fg;
}

TEST(TextScreen, EightyCharactersAndALineEndAdvanceOnce) {
  TextScreen s;
  s.reset_window();
  s.set_cursor(5, 1);
  s.write_text(std::string(80, 'x'), Ending::EndLine);
  EXPECT_EQ(s.cursor_row(), 6);
  EXPECT_EQ(s.cursor_col(), 1);

  // All 25 rows are in the window here, so one advance lifts the x row to 24 and the X of row 24
  // to 23. Advancing once for the full row and again for the line end would put both a row higher.
  TextScreen bottom = filled_screen();
  bottom.set_cursor(25, 1);
  bottom.write_text(std::string(80, 'x'), Ending::EndLine);
  EXPECT_EQ(bottom.cursor_row(), 25);
  EXPECT_EQ(bottom.row_text(24), std::string(80, 'x'));  // scrolled up once
  EXPECT_EQ(bottom.row_text(25), std::string(80, ' '));
  EXPECT_EQ(bottom.cell(23, 1).code, 'X');
}

TEST(TextScreen, LastCellOfTheWindowDoesNotScrollUntilTheLineEnds) {
  TextScreen s = filled_screen();
  s.set_window(7, 24);
  s.set_colours(7, 1);
  s.set_cursor(24, 80);
  s.write_text("z", Ending::StayOnLine);
  EXPECT_EQ(s.cursor_col(), 81);
  EXPECT_EQ(first_column(s), "ABCDEFGHIJKLMNOPQRSTUVWXY");
  // Ending the line performs the pending advance: rows 7 to 24 scroll, the G of row 7 is lost, and
  // row 25 keeps its Y. The new row 24 is blank in the current colours, 7 on 1, hence 0x17.
  s.write_text("", Ending::EndLine);
  EXPECT_EQ(first_column(s), "ABCDEFHIJKLMNOPQRSTUVWX Y");
  EXPECT_EQ(s.cell(24, 1), (Cell{' ', 0x17}));
  EXPECT_EQ(s.cell(23, 80).code, 'z');
  EXPECT_EQ(s.cursor_row(), 24);
  EXPECT_EQ(s.cursor_col(), 1);
}

TEST(TextScreen, TextThatDoesNotFitStartsOnTheNextRow) {
  // From column 22 there are 59 cells left, so 60 characters begin at column 1 of row 24 and leave
  // the cursor at column 61.
  struct Case {
    int row, col;
    std::size_t length;
    int start_row, start_col, end_row, end_col;
  } cases[] = {
      {23, 20, 60, 23, 20, 23, 80},  // 61 cells left: fits, ends at column 79
      {23, 22, 60, 24, 1, 24, 61},   // does not fit: starts at the next row
      {10, 1, 100, 10, 1, 11, 21},   // from column 1 it wraps
      {10, 2, 100, 11, 1, 12, 21},   // elsewhere it moves down first
  };
  for (const Case& c : cases) {
    TextScreen s;
    s.reset_window();
    s.set_cursor(c.row, c.col);
    s.write_text(std::string(c.length, '#'), Ending::StayOnLine);
    EXPECT_EQ(s.cell(c.start_row, c.start_col).code, '#') << c.row << "," << c.col;
    // The cell to the left must still be blank, which shows that the text did not begin earlier;
    // column 1 has no such neighbour.
    if (c.start_col > 1) {
      EXPECT_EQ(s.cell(c.start_row, c.start_col - 1).code, ' ');
    }
    EXPECT_EQ(s.cursor_row(), c.end_row) << c.row << "," << c.col;
    EXPECT_EQ(s.cursor_col(), c.end_col) << c.row << "," << c.col;
  }
}

TEST(TextScreen, EmptyTextEndingTheLineOnlyMovesTheCursor) {
  TextScreen s = filled_screen();
  s.set_cursor(3, 40);
  s.write_text("", Ending::EndLine);
  EXPECT_EQ(s.cursor_row(), 4);
  EXPECT_EQ(s.cursor_col(), 1);
  EXPECT_EQ(first_column(s), "ABCDEFGHIJKLMNOPQRSTUVWXY");
}

TEST(TextScreen, TabsStopEveryEightColumns) {
  TextScreen s;
  s.reset_window();
  s.set_cursor(2, 1);
  s.write_text("\t", Ending::StayOnLine);
  EXPECT_EQ(s.cursor_col(), 9);
  s.write_text("\t", Ending::StayOnLine);  // at a stop it still moves on
  EXPECT_EQ(s.cursor_col(), 17);

  // The stop after column 75 is 81, past the row, so the cursor waits there as after a full row
  // and the next character lands on row 4.
  s.set_cursor(3, 75);
  s.write_text("\t", Ending::StayOnLine);
  EXPECT_EQ(s.cursor_row(), 3);
  EXPECT_EQ(s.cursor_col(), 81);
  s.write_text("y", Ending::StayOnLine);
  EXPECT_EQ(s.cell(4, 1).code, 'y');
}

TEST(TextScreen, ControlCodesActOrShowAsGlyphs) {
  CountingBell bell;
  TextScreen s = filled_screen();
  s.set_beep_listener(&bell);
  s.set_window(7, 24);
  s.set_cursor(10, 5);
  s.write_text(std::string("\x07", 1), Ending::StayOnLine);
  EXPECT_EQ(bell.beeps, 1);
  EXPECT_EQ(s.cursor_col(), 5);

  // The length is given because the text starts with a zero byte, which would otherwise end it.
  // Codes 8 and 127 are drawn and step right like letters, without erasing anything.
  s.write_text(std::string("\0\x08\x7F", 3), Ending::StayOnLine);
  EXPECT_EQ(s.cell(10, 5).code, 0);
  EXPECT_EQ(s.cell(10, 6).code, 8);
  EXPECT_EQ(s.cell(10, 7).code, 127);

  s.write_text("\x0B", Ending::StayOnLine);
  EXPECT_EQ(s.cursor_row(), 7);
  EXPECT_EQ(s.cursor_col(), 1);
  EXPECT_EQ(s.cell(10, 5).code, 0);  // home moves, nothing else

  s.set_cursor(12, 12);
  // The form feed clears rows 7 to 24 and row 25 as well, while rows 1 to 6 above the window keep
  // their letters.
  s.write_text("\x0C", Ending::StayOnLine);
  EXPECT_EQ(first_column(s), "ABCDEF                   ");
  EXPECT_EQ(s.cursor_row(), 7);
}

TEST(TextScreen, CursorMovingCodesKeepToTheWindow) {
  struct Case {
    std::string codes;
    int row, col;
  } cases[] = {
      {"\x1C", 10, 6}, {"\x1D", 10, 4},     {"\x1E", 9, 5},
      {"\x1F", 11, 5}, {"\x0D\x0A", 12, 1},  // CR and LF each advance a row
  };
  for (const Case& c : cases) {
    TextScreen s;
    s.set_window(7, 24);
    s.set_cursor(10, 5);
    s.write_text(c.codes, Ending::StayOnLine);
    EXPECT_EQ(s.cursor_row(), c.row);
    EXPECT_EQ(s.cursor_col(), c.col);
  }
  TextScreen s;
  s.set_window(7, 24);
  s.set_cursor(7, 1);
  s.write_text("\x1E\x1D", Ending::StayOnLine);  // top row: no move up, no move back
  EXPECT_EQ(s.cursor_row(), 7);
  EXPECT_EQ(s.cursor_col(), 1);
  s.set_cursor(24, 80);
  s.write_text("\x1F", Ending::StayOnLine);  // bottom row: never scrolls
  s.write_text("\x1C", Ending::StayOnLine);
  EXPECT_EQ(s.cursor_row(), 24);
  EXPECT_EQ(s.cursor_col(), 80);
  // On the window's last row the move right stopped at column 80; from row 12 it goes on to column
  // 1 of row 13.
  s.set_cursor(12, 80);
  s.write_text("\x1C", Ending::StayOnLine);
  EXPECT_EQ(s.cursor_row(), 13);
  EXPECT_EQ(s.cursor_col(), 1);
}

TEST(TextScreen, NumbersHaveASignPositionAndATrailingSpace) {
  EXPECT_EQ(TextScreen::format_integer(53), " 53 ");
  EXPECT_EQ(TextScreen::format_integer(-7), "-7 ");
  EXPECT_EQ(TextScreen::format_integer(0), " 0 ");
  EXPECT_EQ(TextScreen::format_integer(4030), " 4030 ");
  TextScreen s;
  s.set_cursor(1, 10);
  s.write_integer(53, Ending::StayOnLine);
  EXPECT_EQ(s.cursor_col(), 14);
}

TEST(TextScreen, OutOfRangeArgumentsFailWithFiveAndChangeNothing) {
  TextScreen s;
  s.set_window(7, 24);
  s.set_cursor(10, 10);
  s.set_colours(15, 1);
  // Run once after the nine failing calls, so arguments must be checked before anything is stored:
  // set_window(10, 9), for one, has a valid top that must not stick.
  const auto unchanged = [&] {
    EXPECT_EQ(s.cursor_row(), 10);
    EXPECT_EQ(s.cursor_col(), 10);
    EXPECT_EQ(s.window_top(), 7);
    EXPECT_EQ(s.window_bottom(), 24);
    EXPECT_EQ(s.attribute(), 0x1F);
  };
  EXPECT_EQ(failure_of([&] { s.set_cursor(6, 1); }), 5);
  EXPECT_EQ(failure_of([&] { s.set_cursor(1, 81); }), 5);
  EXPECT_EQ(failure_of([&] { s.set_cursor(10, 0); }), 5);
  EXPECT_EQ(failure_of([&] { s.set_colours(32, 0); }), 5);
  EXPECT_EQ(failure_of([&] { s.set_colours(7, 16); }), 5);
  EXPECT_EQ(failure_of([&] { s.set_colours(-1, 0); }), 5);
  EXPECT_EQ(failure_of([&] { s.set_window(0, 24); }), 5);
  EXPECT_EQ(failure_of([&] { s.set_window(10, 9); }), 5);
  EXPECT_EQ(failure_of([&] { s.set_window(1, 26); }), 5);
  unchanged();
  s.set_cursor(25, 1);  // row 25 is reachable outside the window
  EXPECT_EQ(s.cursor_row(), 25);
}

TEST(TextScreen, SettingTheWindowMovesTheCursorOnly) {
  TextScreen s = filled_screen();
  s.set_window(7, 24);
  EXPECT_EQ(s.cursor_row(), 7);
  EXPECT_EQ(s.cursor_col(), 1);
  EXPECT_EQ(first_column(s), "ABCDEFGHIJKLMNOPQRSTUVWXY");
  s.clear_window();
  EXPECT_EQ(first_column(s), "ABCDEF                   ");
}

TEST(TextScreen, ALineEndOnRowTwentyFiveBelowTheWindowScrollsTheWindow) {
  TextScreen s = filled_screen();
  s.set_window(7, 24);
  s.set_cursor(25, 3);
  // The cursor's own row stays put with its Y; rows 7 to 24 scroll instead, and the cursor comes
  // back into the window.
  s.write_text("", Ending::EndLine);
  EXPECT_EQ(s.cursor_row(), 24);
  EXPECT_EQ(first_column(s), "ABCDEFHIJKLMNOPQRSTUVWX Y");
}

TEST(TextScreen, FunctionKeyLineTakesRowTwentyFive) {
  TextScreen s;
  s.reset_window();
  s.set_colours(0, 7);
  s.set_function_key_line(true);
  // The ten keys take eight columns each, so the tenth begins at column 73, offset 72 in the
  // string.
  EXPECT_EQ(s.row_text(25).substr(0, 20), "1       2       3   ");
  EXPECT_EQ(s.row_text(25).substr(72, 3), "10 ");
  EXPECT_EQ(s.cell(25, 1).attr, 0x70);
  EXPECT_EQ(failure_of([&] { s.set_cursor(25, 1); }), 5);
  EXPECT_EQ(failure_of([&] { s.set_window(1, 25); }), 5);
  s.reset_window();
  EXPECT_EQ(s.window_bottom(), 24);
  s.set_colours(7, 4);
  s.clear_window();
  EXPECT_EQ(s.cell(25, 1), (Cell{'1', 0x47}));  // drawn again in the colours of that moment
  s.set_function_key_line(false);
  EXPECT_EQ(s.row_text(25), std::string(80, ' '));
  // This has only to go through: the same call failed with 5 while the key line held row 25.
  s.set_cursor(25, 1);
}

// Every way a cell is written tells its row; moving the cursor or
// changing the colours tells none.
TEST(TextScreen, TheRowsWrittenAreTold) {
  // Bit r - 1 stands for row r, so row 3 is the value 4.
  auto row = [](int r) { return RowSet{1} << (r - 1); };
  TextScreen s;
  EXPECT_EQ(s.changed_rows(), all_rows);
  s.forget_changes();
  EXPECT_EQ(s.changed_rows(), 0u);
  s.reset_window();
  s.set_cursor(3, 5);
  s.set_colours(15, 1);
  EXPECT_EQ(s.changed_rows(), 0u);
  s.write_text("x", Ending::StayOnLine);
  s.put_glyph('y');
  EXPECT_EQ(s.changed_rows(), row(3));
  s.forget_changes();
  // Too long for the rest of row 3: on row 4, wrapping onto row 5.
  s.write_text(std::string(90, 'z'), Ending::StayOnLine);
  EXPECT_EQ(s.changed_rows(), row(4) | row(5));
  s.forget_changes();
  s.set_window(10, 12);
  s.clear_window();  // the window, and row 25, blank without the key line
  EXPECT_EQ(s.changed_rows(), row(10) | row(11) | row(12) | row(25));
  s.forget_changes();
  // Row 12 is the window's last, so the line end scrolls it, and rows 10 and 11 count as written
  // although the text went to row 12.
  s.set_cursor(12, 1);
  s.write_text("scrolls", Ending::EndLine);
  EXPECT_EQ(s.changed_rows(), row(10) | row(11) | row(12));
  s.forget_changes();
  s.set_function_key_line(true);
  EXPECT_EQ(s.changed_rows(), row(25));
  s.forget_changes();
  // A copy takes over the emptied set; it does not start with all rows changed as a new screen
  // does.
  TextScreen copy = s;
  EXPECT_EQ(copy.changed_rows(), 0u);
}

}  // namespace
}  // namespace loramenu
