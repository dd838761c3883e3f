// The output rule and the virtual terminal that reads through it: what
// passes, what is caught, and what a scan counts.
#include "support/output_rule.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/virtual_terminal.hpp"

namespace loramenu::testing {
namespace {

const std::string modes_reset =
    "\x1b[0m\x1b(B\x0f\x1b[r\x1b[?6l\x1b[4l\x1b[?1l\x1b>"
    "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l\x1b[?2004l"
    "\x1b[?1049l\x1b[?7h";

TEST(OutputRule, TheProgramsOwnBytesPass) {
  const std::string cases[] = {
      "plain ASCII ~", "\a", "\x1b[H", "\x1b[25;80H", "\x1b[7H", "\x1b[0;37;40m", "\x1b[97;44;5m",
      "\x1b[25m", "\x1b[?25l\x1b[?25h", "\x1b[0 q\x1b[2 q\x1b[4 q", "\x1b[2J",
      "\x1b(0lqk\x1b(B",  // 7-bit output's lines
      modes_reset,
      // Moves: CR, CR LF, and CUF, CUD and CUU with the count left out for 1.
      "\r\r\n\x1b[C\x1b[2C\x1b[79C\x1b[B\x1b[24B\x1b[A\x1b[24A",
      // Erases: to the end of the screen, of the row, and of a count of cells.
      "\x1b[J\x1b[K\x1b[X\x1b[12X\x1b[80X",
      // Without colours: bold, reverse and blink, on and off.
      "\x1b[0;1;7;5m\x1b[22;27;25m",
      // The VGA's colours in RGB, with other parts beside them.
      "\x1b[38;2;170;85;0m\x1b[0;38;2;255;255;255;48;2;0;0;170;5m\x1b[48;2;85;85;85;25m",
      "\u2554\u2550\u2557\u263a\u2302\u00e9\u25a0",  // glyphs of the PC set
  };
  for (const std::string& bytes : cases) EXPECT_TRUE(follows_output_rule(bytes)) << bytes;
}

TEST(OutputRule, AnythingElseIsCaught) {
  const std::string cases[] = {
      "\n",  // a line feed alone, not after a carriage return
      "\n\r",
      "\b",
      "\x7f",
      std::string(1, '\0'),
      "\x1b",
      "\x1b[",
      "\x1b[12",
      "\x1b[26;1H",
      "\x1b[1;81H",
      "\x1b[0;1H",
      "\x1b[1;2;3H",
      "\x1b[m",
      "\x1b[4m",
      "\x1b[0;;37m",
      "\x1b[38;5;1m",
      // Moves and erases in forms the renderer never writes.
      "\x1b[1C",
      "\x1b[80C",
      "\x1b[25B",
      "\x1b[1A",
      "\x1b[25A",
      "\x1b[D",
      "\x1b[0K",
      "\x1b[1K",
      "\x1b[2K",
      "\x1b[1X",
      "\x1b[81X",
      "\x1b[0J",
      "\x1b[1J",
      // RGB other than the VGA's 16, or not quite in the form.
      "\x1b[38;2;170;85;1m",
      "\x1b[38;2;170;85m",
      "\x1b[48;2;0;0;0170m",
      "\x1b[38:2::170:85:0m",
      "\x1b[58;2;0;0;0m",
      "\x1b[3J",
      "\x1b[1 q",
      "\x1b[?1049h",
      "\x1b]2;title\a",
      "\x1b(A",
      "\x1b)0",
      "\x1b"
      "c",
      "\x9b"
      "2J",  // C1 as a byte
      "\xc2\x9b"
      "2J",            // and in UTF-8
      "\xc0\x80",      // overlong
      "\xed\xa0\x80",  // a surrogate
      "\xe2\x82",      // cut off
      "\u20ac",        // no glyph of the PC set
      modes_reset.substr(0, 20),
  };
  for (const std::string& bytes : cases) {
    EXPECT_FALSE(follows_output_rule(bytes)) << bytes;
    EXPECT_FALSE(follows_output_rule("ok" + bytes + "ok")) << bytes;
  }
}

TEST(OutputRule, AScanCountsBellsClearsErasesAndResetsAndKeepsTheFirstProblems) {
  const OutputScan good = scan_output("\x1b[2J\a\x1b[K\a\x1b[5X" + modes_reset + "\a");
  EXPECT_EQ(good.broken, 0u);
  EXPECT_EQ(good.bells, 3);
  EXPECT_EQ(good.clears, 1);
  EXPECT_EQ(good.erases, 2);
  EXPECT_EQ(good.modes_resets, 1);

  std::string bad;
  for (int i = 0; i < 50; ++i) bad += "x\n";
  const OutputScan scan = scan_output(bad);
  EXPECT_EQ(scan.broken, 50u);
  ASSERT_FALSE(scan.problems.empty());
  EXPECT_LT(scan.problems.size(), 50u);
  EXPECT_NE(scan.problems[0].find("at byte 1 of 100"), std::string::npos) << scan.problems[0];
}

TEST(VirtualTerminal, DrawsTheRulesPiecesAndRecordsWhatBreaksIt) {
  VirtualTerminal vt;
  vt.apply("\x1b[2J\x1b[3;5H\x1b[0;94;41;5mA\u263a\x1b[25;80H\x1b[25mZ\a\x1b[4 q\x1b[?25h");
  EXPECT_EQ(vt.cell(3, 5), (TerminalCell{"A", 9, 4, true}));
  EXPECT_EQ(vt.cell(3, 6), (TerminalCell{"\u263a", 9, 4, true}));
  EXPECT_EQ(vt.cell(25, 80), (TerminalCell{"Z", 9, 4, false}));
  EXPECT_EQ(vt.cell(3, 7), (TerminalCell{" ", 7, 0, false, false, true}));
  EXPECT_EQ(vt.clears(), 1);
  EXPECT_EQ(vt.bells(), 1);
  EXPECT_EQ(vt.cursor_shape(), 4);
  EXPECT_TRUE(vt.cursor_visible());
  EXPECT_TRUE(vt.violations().empty()) << vt.violations().front();

  // Past the last column the next glyph would need autowrap.
  vt.apply("Y\x1b[?1049h\r\n");
  // Autowrap, the alternate screen and a line feed from the last row,
  // which would scroll.
  ASSERT_EQ(vt.violations().size(), 3u);
  EXPECT_EQ(vt.violations()[0], "autowrap used at row 25");
  EXPECT_NE(vt.violations()[1].find("ESC[?1049h"), std::string::npos) << vt.violations()[1];
  EXPECT_EQ(vt.violations()[2], "a line feed from the last row");

  // Erases paint the background in use and move nothing; CR, CR LF, CUF,
  // CUD and CUU move as a terminal does, and not from past the last column.
  VirtualTerminal erases;
  erases.apply("\x1b[2;1Habcdefgh\x1b[0;44m\x1b[2;3H\x1b[2X\x1b[2C\x1b[K\rZ\x1b[B\x1b[3CY");
  EXPECT_EQ(erases.row_text(2).substr(0, 9), "Zb       ");
  EXPECT_EQ(erases.cell(2, 3), (TerminalCell{" ", 7, 1, false, false, true}));
  EXPECT_EQ(erases.cell(2, 80).bg, 1);
  EXPECT_EQ(erases.cell(2, 2).bg, 0);
  EXPECT_EQ(erases.cell(3, 5).glyph, "Y");
  erases.apply("\x1b[2A\r\nX\x1b[0;1;7mW\x1b[42m\x1b[3;9H\x1b[J");
  EXPECT_EQ(erases.cell(2, 1).glyph, "X");
  EXPECT_EQ(erases.cell(2, 2), (TerminalCell{"W", 7, 0, false, false, false, true, true}));
  EXPECT_EQ(erases.cell(3, 5).glyph, "Y");
  EXPECT_EQ(erases.cell(3, 9), (TerminalCell{" ", 7, 2, false, false, true}));
  EXPECT_EQ(erases.cell(25, 1).bg, 2);
  EXPECT_TRUE(erases.violations().empty()) << erases.violations().front();
  erases.apply("\x1b[25;80HZ\x1b[C");
  EXPECT_EQ(erases.violations().size(), 1u);

  VirtualTerminal small(40, 10);
  small.apply("\x1b[11;1H");
  EXPECT_EQ(small.violations().size(), 1u);
}

}  // namespace
}  // namespace loramenu::testing
