#include "console/frame_renderer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/cp437.hpp"
#include "support/output_rule.hpp"
#include "support/virtual_terminal.hpp"

namespace loramenu {
namespace {

using testing::VirtualTerminal;

constexpr TerminalSize fits{80, 25};
constexpr int ansi_to_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A screen using every character code and many attributes.
TextScreen busy_screen() {
  TextScreen s;
  s.reset_window();
  int code = 0;
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c, ++code) {
      s.set_cursor(r, c);
      s.set_colours((r + c) % 32, r % 16);
      // One character at a time, as printable cells, whatever its code.
      const auto byte = static_cast<std::uint8_t>(code % 256);
      const bool acts = byte == 7 || byte == 9 || byte == 10 || byte == 11 || byte == 12 ||
                        byte == 13 || (byte >= 28 && byte <= 31);
      s.write_text(std::string(1, static_cast<char>(acts ? 'x' : byte)), Ending::StayOnLine);
    }
  }
  return s;
}

// Every cell in its glyph and colours, as a person sees it: a blank cell
// shows only its background.
void expect_terminal_shows(const VirtualTerminal& vt, const TextScreen& s, int rows = 25) {
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const Cell& cell = s.cell(r, c);
      const auto& shown = vt.cell(r, c);
      ASSERT_EQ(shown.glyph, std::string(cp437_utf8(cell.code))) << r << "," << c;
      ASSERT_EQ(shown.bg, (cell.attr >> 4) & 7) << r << "," << c;
      if (shown.glyph == " ") continue;
      ASSERT_EQ(shown.fg, cell.attr & 15) << r << "," << c;
      ASSERT_EQ(shown.blink, (cell.attr & 0x80) != 0) << r << "," << c;
    }
  }
  EXPECT_TRUE(vt.violations().empty()) << vt.violations().front();
}

TEST(FrameRenderer, FirstFramePaintsEveryCellAfterOneClear) {
  const TextScreen s = busy_screen();
  FrameRenderer renderer;
  VirtualTerminal vt;
  const std::string bytes = renderer.render(s, {}, fits);
  vt.apply(bytes);
  expect_terminal_shows(vt, s);
  EXPECT_EQ(vt.clears(), 1);
  EXPECT_FALSE(vt.cursor_visible());
  // UTF-8 output never touches the terminal's character sets.
  EXPECT_EQ(bytes.find("\x1b("), std::string::npos);
}

TEST(FrameRenderer, UnchangedFrameCostsNothing) {
  const TextScreen s = busy_screen();
  FrameRenderer renderer;
  renderer.render(s, {}, fits);
  EXPECT_EQ(renderer.render(s, {}, fits), "");
}

TEST(FrameRenderer, OnlyChangedCellsAreSent) {
  TextScreen s;
  s.reset_window();
  s.set_colours(7, 4);
  for (int r = 10; r <= 17; ++r) write_at(s, r, 2, "SLOTNAME        ", Ending::StayOnLine);
  FrameRenderer renderer;
  VirtualTerminal vt;
  vt.apply(renderer.render(s, {}, fits));

  // The highlight moves: three rows of 16 cells change colour.
  s.set_colours(15, 4);
  write_at(s, 11, 2, "SLOTNAME        ", Ending::StayOnLine);
  s.set_colours(7, 4);
  write_at(s, 10, 2, "SLOTNAME        ", Ending::StayOnLine);
  write_at(s, 12, 2, "SLOTNAME        ", Ending::StayOnLine);
  const std::string bytes = renderer.render(s, {}, fits);
  vt.apply(bytes);
  expect_terminal_shows(vt, s);
  // Only row 11 really changed, rows 10 and 12 were rewritten as they
  // were; of row 11 only the letters, since a blank shows no foreground,
  // and the red they are on is still the terminal's.
  EXPECT_EQ(bytes, "\x1b[11;2H\x1b[97mSLOTNAME");
}

TEST(FrameRenderer, ColoursMapToAnsiAndBlinkIsTurnedOffWithoutAReset) {
  for (int pc = 0; pc < 8; ++pc) {
    TextScreen s;
    FrameRenderer renderer;
    renderer.render(s, {}, fits);
    s.set_colours(pc + 16, pc);
    write_at(s, 1, 1, "x");
    // After the clear in black the terminal's foreground is its own.
    const int ansi = ansi_to_pc[pc];  // the table is its own inverse
    const std::string background = pc == 0 ? "" : ";" + std::to_string(40 + ansi);
    EXPECT_EQ(renderer.render(s, {}, fits),
              "\x1b[H\x1b[" + std::to_string(30 + ansi) + background + ";5mx")
        << pc;
    // Bright, on black, not blinking: where all three change a reset is
    // the shorter way.
    s.set_colours(pc + 8, 0);
    write_at(s, 1, 2, "y");
    const std::string bright = std::to_string(90 + ansi);
    EXPECT_EQ(renderer.render(s, {}, fits),
              pc == 0 ? "\x1b[" + bright + ";25my" : "\x1b[0;" + bright + ";40my")
        << pc;
  }
  TextScreen s;
  s.set_colours(31, 1);
  write_at(s, 1, 1, "a", Ending::StayOnLine);
  s.set_colours(15, 1);
  s.write_text("b", Ending::StayOnLine);
  FrameRenderer renderer;
  const std::string bytes = renderer.render(s, {}, fits);
  EXPECT_NE(bytes.find("a\x1b[25mb"), std::string::npos);
}

TEST(FrameRenderer, NoTextByteReachesTheTerminalAsItself) {
  TextScreen s;
  s.reset_window();
  s.set_cursor(1, 1);
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    s.set_cursor(1 + code / 80, 1 + code % 80);
    s.write_text(std::string(1, static_cast<char>(byte)), Ending::StayOnLine);
  }
  FrameRenderer renderer;
  VirtualTerminal vt;
  vt.apply(renderer.render(s, {}, fits));
  EXPECT_TRUE(vt.violations().empty()) << vt.violations().front();
  EXPECT_EQ(vt.cell(1, 28).glyph, "\u2190");  // ESC shows as its arrow
}

TEST(FrameRenderer, EveryGlyphIsOnePrintableCharacter) {
  for (int code = 0; code < 256; ++code) {
    const char32_t g = cp437_glyph(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(g >= 0x20 && g != 0x7F && !(g >= 0x80 && g < 0xA0)) << code;
  }
  EXPECT_EQ(cp437_from_unicode(U'\u00E9'), 130);
  EXPECT_EQ(cp437_from_unicode(U'\u263A'), std::nullopt);  // the picture of a control code
}

TEST(FrameRenderer, CursorShownOnlyWhenAskedWithItsShape) {
  TextScreen s;
  FrameRenderer renderer;
  VirtualTerminal vt;
  vt.apply(renderer.render(s, {}, fits));
  EXPECT_FALSE(vt.cursor_visible());
  vt.apply(renderer.render(s, {19, 51, CursorShape::Underline}, fits));
  EXPECT_TRUE(vt.cursor_visible());
  EXPECT_EQ(vt.cursor_row(), 19);
  EXPECT_EQ(vt.cursor_col(), 51);
  EXPECT_EQ(vt.cursor_shape(), 4);
  vt.apply(renderer.render(s, {19, 52, CursorShape::Block}, fits));
  EXPECT_EQ(vt.cursor_shape(), 2);
  EXPECT_EQ(vt.cursor_col(), 52);
  vt.apply(renderer.render(s, {19, 52, CursorShape::Hidden}, fits));
  EXPECT_FALSE(vt.cursor_visible());
}

TEST(FrameRenderer, SmallTerminalShowsANoticeAndGrowingBackRepaints) {
  const TextScreen s = busy_screen();
  FrameRenderer renderer;
  const std::string notice = renderer.render(s, {}, {60, 20});
  EXPECT_NE(notice.find("LORAMENU needs at least 80 x 24; this one is 60 x 20."),
            std::string::npos);
  EXPECT_EQ(renderer.render(s, {}, {60, 20}), "");  // nothing new to say
  VirtualTerminal vt;
  vt.apply(notice);
  vt.apply(renderer.render(s, {}, fits));
  expect_terminal_shows(vt, s);
  const std::string tiny = renderer.render(s, {}, {10, 1});
  EXPECT_NE(tiny.find("LORAMENU n"), std::string::npos);
  EXPECT_EQ(tiny.find("LORAMENU ne"), std::string::npos);
}

TEST(FrameRenderer, InvalidateRepaintsEverything) {
  const TextScreen s = busy_screen();
  FrameRenderer renderer;
  renderer.render(s, {}, fits);
  renderer.invalidate();
  VirtualTerminal vt;
  vt.apply("\x1b[5;5Hjunk");
  vt.apply(renderer.render(s, {}, fits));
  expect_terminal_shows(vt, s);
}

// The renderer goes by the cells it is given, not by which screen holds
// them: a frame of another screen, and then of the first again, shows each.
TEST(FrameRenderer, EachFrameShowsTheCellsOfTheScreenItIsGiven) {
  const TextScreen busy = busy_screen();
  TextScreen plain;
  plain.reset_window();
  write_at(plain, 12, 30, "just this", Ending::StayOnLine);
  FrameRenderer renderer;
  VirtualTerminal vt;
  vt.apply(renderer.render(busy, {}, fits));
  vt.apply(renderer.render(plain, {}, fits));
  expect_terminal_shows(vt, plain);
  vt.apply(renderer.render(busy, {}, fits));
  expect_terminal_shows(vt, busy);
  EXPECT_EQ(renderer.render(busy, {}, fits), "");
}

// A terminal found to take colours after all (or none) is drawn anew in
// the looks of its depth, the model unchanged.
TEST(FrameRenderer, AChangeOfColourDepthIsDrawnInTheNewLooks) {
  const TextScreen s = busy_screen();
  FrameRenderer renderer;
  renderer.set_colour_depth(ColourDepth::Monochrome);
  renderer.render(s, {}, fits);
  renderer.set_colour_depth(ColourDepth::Ansi16);
  renderer.invalidate();
  VirtualTerminal vt;
  vt.apply(renderer.render(s, {}, fits));
  expect_terminal_shows(vt, s);
}

// A terminal that has shown a blank screen: cleared in black, its pen on
// black with the terminal's own foreground. Each frame after it is read
// back through the virtual terminal as well.
struct AfterABlankScreen {
  explicit AfterABlankScreen(TerminalSize terminal = fits, ColourDepth depth = ColourDepth::Ansi16)
      : size(terminal), vt(terminal.cols, terminal.rows) {
    s.reset_window();
    renderer.set_colour_depth(depth);
    frame();
  }
  std::string frame(CursorView cursor = {}) {
    const std::string bytes = renderer.render(s, cursor, size);
    vt.apply(bytes);
    return bytes;
  }
  void write(int row, int col, std::string_view text, int fg, int bg) {
    s.set_colours(fg, bg);
    write_at(s, row, col, text, Ending::StayOnLine);
  }

  TerminalSize size;
  TextScreen s;
  FrameRenderer renderer;
  VirtualTerminal vt;
};

TEST(FrameRenderer, BlanksAreLeftToAnEraseInTheirBackground) {
  struct Case {
    const char* what;
    std::function<void(AfterABlankScreen&)> draw;
    const char* bytes;
  };
  const Case cases[] = {
      {"the rest of a row", [](auto& t) { t.write(7, 1, "x" + std::string(79, ' '), 7, 1); },
       "\x1b[7H\x1b[37;44mx\x1b[K"},
      {"a whole row", [](auto& t) { t.write(8, 1, std::string(80, ' '), 14, 1); },
       "\x1b[8H\x1b[44m\x1b[K"},
      // ECH and a move over what it erased cost less than thirty spaces.
      {"a run inside a row",
       [](auto& t) {
         t.write(5, 1, "ab", 7, 0);
         t.write(5, 3, std::string(30, ' '), 7, 1);
         t.write(5, 33, "cd", 7, 0);
       },
       "\x1b[5H\x1b[37mab\x1b[44m\x1b[30X\x1b[30C\x1b[40mcd"},
      // Three spaces cost less than an erase and a move.
      {"a short run", [](auto& t) { t.write(9, 10, "a   b", 7, 2); }, "\x1b[9;10H\x1b[37;42ma   b"},
      // Blank cells set no foreground: the white of the text is kept.
      {"blanks in another foreground",
       [](auto& t) {
         t.write(3, 1, "A", 15, 0);
         t.write(3, 2, "    ", 1, 0);
         t.write(3, 6, "B", 15, 0);
       },
       "\x1b[3H\x1b[97mA\x1b[4CB"},
  };
  for (const Case& c : cases) {
    AfterABlankScreen t;
    c.draw(t);
    EXPECT_EQ(t.frame(), c.bytes) << c.what;
    expect_terminal_shows(t.vt, t.s);
  }
}

// From each change to the next, the cheapest of CUP, CR, CR LF, CUD, CUU,
// CUF and writing the cells between again; after the last column, where
// the wrap is pending, only CR or CUP.
TEST(FrameRenderer, TheCheapestMoveToEachChange) {
  AfterABlankScreen t;
  struct At {
    int row, col;
    const char* text;
  };
  const At changes[] = {{10, 10, "a"}, {10, 12, "b"}, {11, 1, "c"},  {12, 2, "d"},
                        {12, 40, "e"}, {20, 5, "f"},  {20, 80, "g"}, {21, 1, "h"}};
  for (const At& at : changes) t.write(at.row, at.col, at.text, 7, 0);
  EXPECT_EQ(t.frame(), "\x1b[10;10H\x1b[37ma b\r\nc\x1b[Bd\x1b[37Ce\x1b[20;5Hf\x1b[74Cg\r\nh");
  expect_terminal_shows(t.vt, t.s);
  // The cursor of a line entry, back at the start of the row and then on.
  EXPECT_EQ(t.frame({21, 1, CursorShape::Underline}), "\r\x1b[4 q\x1b[?25h");
  EXPECT_EQ(t.frame({21, 6, CursorShape::Underline}), "\x1b[5C");
  EXPECT_EQ(t.vt.cursor_col(), 6);
  EXPECT_TRUE(t.vt.violations().empty()) << t.vt.violations().front();
}

// The moves as the screens need them: up a row and back to a slot's first
// letter over the blank before it, two rows down as two CR LFs, and no
// line feed from the last row, where it would scroll.
TEST(FrameRenderer, RelativeMovesUpDownAndOverAnUnchangedCell) {
  struct Case {
    const char* what;
    int rows;
    std::function<void(AfterABlankScreen&)> draw;
    const char* bytes;
  };
  const Case cases[] = {
      {"up a row over a blank on the same background", 25,
       [](auto& t) {
         t.write(11, 1, " List", 7, 4);
         t.write(12, 1, " Today", 15, 4);
         t.frame();
         t.write(11, 2, "List", 15, 4);
         t.write(12, 2, "Today", 7, 4);
       },
       "\r\x1b[A List\r\n \x1b[37mToday"},
      {"two rows down", 25,
       [](auto& t) {
         t.write(13, 1, "a", 7, 0);
         t.write(15, 1, "b", 7, 0);
       },
       "\x1b[13H\x1b[37ma\r\n\r\nb"},
      {"to the last row of 24", 24,
       [](auto& t) {
         t.write(23, 1, "a", 7, 0);
         t.write(24, 1, "b", 7, 0);
         t.frame();
         t.write(24, 1, "c", 7, 0);
         t.write(25, 1, "d", 7, 0);
       },
       "\rc"},
  };
  for (const Case& c : cases) {
    AfterABlankScreen t({80, c.rows});
    c.draw(t);
    EXPECT_EQ(t.frame(), c.bytes) << c.what;
    expect_terminal_shows(t.vt, t.s, c.rows);
  }
}

// Rows to the bottom that turn blank in one background go with one erase
// to the end of the screen, in that background; a row or two, or rows on a
// terminal larger than the screen, do not.
TEST(FrameRenderer, BlankRowsToTheBottomAreLeftToAnEraseBelow) {
  AfterABlankScreen t;
  for (int r = 5; r <= 25; ++r) t.write(r, 1, "line " + std::to_string(r), 7, 0);
  t.frame();
  t.s.set_colours(7, 1);
  t.s.set_window(5, 25);
  t.s.clear_window();
  t.s.reset_window();
  t.write(5, 1, "top", 7, 1);
  EXPECT_EQ(t.frame(), "\x1b[5H\x1b[44m\x1b[Jtop");
  expect_terminal_shows(t.vt, t.s);

  // Two rows that turn blank are each erased to their end.
  t.write(24, 1, "x", 7, 0);
  t.write(25, 1, "y", 7, 0);
  t.frame();
  t.write(24, 1, " ", 7, 1);
  t.write(25, 1, " ", 7, 1);
  EXPECT_EQ(t.frame(), "\r\x1b[A\x1b[44m \r\n ");
  expect_terminal_shows(t.vt, t.s);

  // On a larger terminal the erase would reach past the screen.
  AfterABlankScreen larger({100, 30});
  for (int r = 5; r <= 25; ++r) larger.write(r, 1, "line " + std::to_string(r), 7, 1);
  larger.frame();
  larger.s.set_colours(7, 0);
  larger.s.clear_window();
  const std::string bytes = larger.frame();
  expect_terminal_shows(larger.vt, larger.s);
  EXPECT_EQ(bytes.find("\x1b[J"), std::string::npos) << bytes;
}

TEST(FrameRenderer, OnALargerTerminalNoEraseReachesPastTheScreen) {
  AfterABlankScreen t({100, 30});
  t.renderer.invalidate();
  t.write(3, 1, "x" + std::string(79, ' '), 7, 1);
  const std::string bytes = t.frame();
  // Cleared in the terminal's own colours; the row's blanks by ECH, never EL.
  EXPECT_EQ(bytes.rfind("\x1b[?25l\x1b[0m\x1b[2J", 0), 0u) << bytes;
  EXPECT_EQ(bytes.find("\x1b[K"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("x\x1b[79X"), std::string::npos) << bytes;
  expect_terminal_shows(t.vt, t.s);
}

// Where an erase paints the terminal's own colours (GNU screen as it
// starts), every blank is written: nothing is left to an erase but the
// clear, which is in the terminal's own colours and painted over.
TEST(FrameRenderer, WhereErasesIgnoreTheBackgroundEveryBlankIsWritten) {
  const TextScreen s = busy_screen();
  FrameRenderer renderer;
  renderer.set_erase_in_colour(false);
  VirtualTerminal vt;
  const std::string bytes = renderer.render(s, {}, fits);
  vt.apply(bytes);
  expect_terminal_shows(vt, s);
  EXPECT_EQ(bytes.rfind("\x1b[?25l\x1b[0m\x1b[2J", 0), 0u);
  EXPECT_EQ(testing::scan_output(bytes).erases, 0);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_FALSE(vt.cell(r, c).erased) << r << "," << c;
}

// A terminal of 24 rows shows rows 1 to 24; row 25 stays in the model.
TEST(FrameRenderer, OnTwentyFourRowsRowTwentyFiveIsNeverDrawn) {
  const TextScreen s = busy_screen();
  FrameRenderer renderer;
  VirtualTerminal vt(80, 24);
  vt.apply(renderer.render(s, {25, 10, CursorShape::Underline}, {80, 24}));
  expect_terminal_shows(vt, s, 24);
  // A line entry waiting on row 25 has no cell to show its cursor in: it
  // is hidden rather than shown over the text of row 24.
  EXPECT_FALSE(vt.cursor_visible());
  vt.apply(renderer.render(s, {24, 10, CursorShape::Underline}, {80, 24}));
  EXPECT_TRUE(vt.cursor_visible());
  EXPECT_EQ(vt.cursor_row(), 24);
  EXPECT_EQ(vt.cursor_col(), 10);
  vt.apply(renderer.render(s, {25, 10, CursorShape::Underline}, {80, 24}));
  EXPECT_FALSE(vt.cursor_visible());
  // Grown to 25 rows, the whole screen; a row short of 24, the notice.
  VirtualTerminal grown;
  grown.apply(renderer.render(s, {}, fits));
  expect_terminal_shows(grown, s);
  for (const TerminalSize small : {TerminalSize{80, 23}, TerminalSize{79, 24}})
    EXPECT_NE(renderer.render(s, {}, small).find("LORAMENU needs at least 80 x 24"),
              std::string::npos);
}

TEST(FrameRenderer, TwentyFourBitColoursAreTheVgaValues) {
  AfterABlankScreen t(fits, ColourDepth::Rgb24);
  for (int fg = 0; fg < 32; ++fg)
    for (int bg = 0; bg < 8; ++bg) t.write(1 + bg, 1 + fg, "x", fg, bg);
  const std::string bytes = t.frame();
  expect_terminal_shows(t.vt, t.s);
  EXPECT_NE(bytes.find("38;2;170;85;0"), std::string::npos);    // brown
  EXPECT_NE(bytes.find("48;2;0;0;170"), std::string::npos);     // blue
  EXPECT_NE(bytes.find("38;2;255;255;85"), std::string::npos);  // yellow
  // None of the 16 ANSI colours.
  for (const char* ansi : {"[3", ";3", "[4", ";4", "[9", ";9"})
    for (char digit = '0'; digit <= '7'; ++digit)
      EXPECT_EQ(bytes.find(std::string(ansi) + digit + "m"), std::string::npos) << ansi << digit;
  // The clear paints black as RGB too.
  FrameRenderer renderer;
  renderer.set_colour_depth(ColourDepth::Rgb24);
  EXPECT_EQ(renderer.render(TextScreen{}, {}, fits).rfind("\x1b[?25l\x1b[0;48;2;0;0;0m\x1b[2J", 0),
            0u);
}

// Without colours, as a PC monochrome display shows the attributes.

// Every colour parameter of the SGR sequences in bytes.
std::vector<std::string> sgr_parameters(const std::string& bytes) {
  std::vector<std::string> found;
  for (std::size_t at = 0; at < bytes.size();) {
    const testing::OutputPiece piece = testing::next_piece(std::string_view(bytes).substr(at));
    at += piece.bytes.size();
    if (piece.kind != testing::PieceKind::Colours) continue;
    for (const std::string_view part : testing::split_parameters(piece.parameters))
      found.emplace_back(part);
  }
  return found;
}

// Each pair the screens use, and many more: bold where the foreground is
// bright, reverse where the background is not black, blink where it
// blinks, and never a colour. A blank shows its reverse, and in reverse
// its boldness, as the brighter block it is.
TEST(FrameRendererMonochrome, BrightIsBoldColouredIsReverseAndNoColourIsSent) {
  for (const GlyphEncoding encoding : {GlyphEncoding::Utf8, GlyphEncoding::SevenBit}) {
    TextScreen s;
    s.reset_window();
    for (int fg = 0; fg < 32; ++fg)
      for (int bg = 0; bg < 16; ++bg) {
        s.set_colours(fg, bg);
        write_at(s, 1 + bg, 1 + 2 * fg, "x ", Ending::StayOnLine);
      }
    FrameRenderer renderer;
    renderer.set_encoding(encoding);
    renderer.set_colour_depth(ColourDepth::Monochrome);
    VirtualTerminal vt;
    std::string bytes = renderer.render(s, {}, fits);
    vt.apply(bytes);
    // And again after a change of every cell, from a known pen.
    TextScreen changed = s;
    for (int r = 1; r <= 16; ++r)
      for (int c = 1; c <= 64; c += 2) {
        const Cell cell = s.cell(r, c);
        changed.set_colours(((cell.attr & 15) + 8) % 16 + (cell.attr & 0x80 ? 16 : 0),
                            ((cell.attr >> 4) + 3) % 8);
        write_at(changed, r, c, "y ", Ending::StayOnLine);
      }
    const std::string again = renderer.render(changed, {}, fits);
    vt.apply(again);
    bytes += again;
    EXPECT_TRUE(vt.violations().empty()) << vt.violations().front();
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        const Cell& cell = changed.cell(r, c);
        const auto& shown = vt.cell(r, c);
        const bool bright = (cell.attr & 8) != 0;
        const bool coloured = (cell.attr & 0x70) != 0;
        ASSERT_EQ(shown.reverse, coloured) << r << "," << c;
        ASSERT_EQ(shown.fg, 7) << r << "," << c;
        ASSERT_EQ(shown.bg, 0) << r << "," << c;
        if (shown.glyph == " " && !coloured) continue;
        ASSERT_EQ(shown.bold, bright) << r << "," << c;
        if (shown.glyph == " ") continue;
        ASSERT_EQ(shown.glyph, "y") << r << "," << c;
        ASSERT_EQ(shown.blink, (cell.attr & 0x80) != 0) << r << "," << c;
      }
    for (const std::string& part : sgr_parameters(bytes))
      EXPECT_TRUE(part == "0" || part == "1" || part == "22" || part == "7" || part == "27" ||
                  part == "5" || part == "25")
          << part;
  }
}

// The menu's highlight is bright white on red, the other names light grey
// on red: bold reverse against reverse. The banner's blocks on blue stay
// reversed blanks; the rest of the screen is left to the plain clear.
TEST(FrameRendererMonochrome, TheHighlightStandsOutFromTheOtherNames) {
  TextScreen s;
  s.reset_window();
  s.set_colours(7, 4);
  write_at(s, 10, 1, " Read the manual ", Ending::StayOnLine);
  s.set_colours(15, 4);
  write_at(s, 11, 1, " List the files  ", Ending::StayOnLine);
  s.set_colours(7, 1);
  write_at(s, 1, 1, "      ", Ending::StayOnLine);
  FrameRenderer renderer;
  renderer.set_colour_depth(ColourDepth::Monochrome);
  VirtualTerminal vt;
  const std::string bytes = renderer.render(s, {}, fits);
  vt.apply(bytes);
  EXPECT_EQ(bytes,
            "\x1b[?25l\x1b[0m\x1b[2J\x1b[H\x1b[7m      \x1b[10H Read the manual \r\n"
            "\x1b[1m List the files  ");
  EXPECT_TRUE(vt.cell(10, 2).reverse && !vt.cell(10, 2).bold);
  EXPECT_TRUE(vt.cell(11, 2).reverse && vt.cell(11, 2).bold);
  EXPECT_TRUE(vt.cell(1, 6).reverse);
  EXPECT_FALSE(vt.cell(2, 1).reverse);
}

// 7-bit output, for terminals that are not UTF-8.

// Colours f on b that give this attribute byte.
void set_attribute(TextScreen& s, int attr) {
  s.set_colours((attr & 15) + ((attr & 0x80) ? 16 : 0), (attr >> 4) & 7);
}

::testing::AssertionResult all_seven_bit(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (static_cast<unsigned char>(bytes[i]) >= 0x80)
      return ::testing::AssertionFailure() << "byte " << i << " of " << bytes.size() << " is 0x"
                                           << std::hex << int{static_cast<unsigned char>(bytes[i])};
  return ::testing::AssertionSuccess();
}

TEST(FrameRendererSevenBit, EveryCodeIsOnePrintableAsciiCharacter) {
  for (int code = 0; code < 256; ++code) {
    const SevenBitGlyph g = cp437_seven_bit(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(g.ch >= 0x20 && g.ch < 0x7F) << code;
    // Only the VT100's own graphics, which every emulator of it has.
    if (g.graphics) {
      EXPECT_TRUE(g.ch >= 0x60 && g.ch <= 0x7E) << code;
    }
    if (code >= 0x20 && code < 0x7F) {
      EXPECT_EQ(g, (SevenBitGlyph{static_cast<char>(code), false}));
    }
  }
}

// Every code in every attribute, frame after frame, with the cursor hidden
// and shown in both shapes: never a byte of 0x80 or above, each cell drawn
// from the set its glyph belongs to, and each frame back in ASCII.
TEST(FrameRendererSevenBit, NoByteOfEightBitsForAnyCodeOrAttribute) {
  FrameRenderer renderer;
  renderer.set_encoding(GlyphEncoding::SevenBit);
  VirtualTerminal vt;
  constexpr CursorShape shapes[] = {CursorShape::Hidden, CursorShape::Underline,
                                    CursorShape::Block};
  for (int attr = 0; attr < 256; ++attr) {
    TextScreen s;
    s.reset_window();
    set_attribute(s, attr);
    s.place_cursor(1, 1);
    for (int i = 0; i < TextScreen::rows * TextScreen::cols; ++i)
      s.put_glyph(static_cast<std::uint8_t>((i + attr) % 256));
    const std::string bytes = renderer.render(s, {12, 40, shapes[attr % 3]}, fits);
    ASSERT_TRUE(all_seven_bit(bytes)) << "attribute " << attr;
    vt.apply(bytes);
    ASSERT_TRUE(vt.violations().empty()) << vt.violations().front();
    ASSERT_FALSE(vt.graphics_chosen()) << "attribute " << attr;
    for (int r = 1; r <= TextScreen::rows; ++r) {
      for (int c = 1; c <= TextScreen::cols; ++c) {
        const Cell& cell = s.cell(r, c);
        const SevenBitGlyph g = cp437_seven_bit(cell.code);
        const auto& shown = vt.cell(r, c);
        ASSERT_EQ(shown.bg, (attr >> 4) & 7);
        // A blank may be left to an erase, drawn from no set at all.
        if (g.ch == ' ' && !g.graphics) {
          ASSERT_EQ(shown.glyph, " ");
          continue;
        }
        ASSERT_EQ(shown.graphics, g.graphics) << "code " << int{cell.code};
        if (!g.graphics) {
          ASSERT_EQ(shown.glyph, std::string(1, g.ch)) << "code " << int{cell.code};
        }
        ASSERT_EQ(shown.fg, attr & 15);
        ASSERT_EQ(shown.blink, (attr & 0x80) != 0);
      }
    }
  }
}

// What a terminal shows for the glyphs of the PC set: each group of PC
// glyphs, then what the terminal draws for each of them, in order.
struct Shown {
  const char* pc;
  const char* terminal;
};
constexpr Shown shown_as[] = {
    // Single and double lines alike: the line of the same shape.
    {"─═", "──"},
    {"│║", "││"},
    {"┌╔╒╓", "┌┌┌┌"},
    {"┐╗╕╖", "┐┐┐┐"},
    {"└╚╘╙∟", "└└└└└"},
    {"┘╝╛╜", "┘┘┘┘"},
    {"├╠╞╟", "├├├├"},
    {"┤╣╡╢", "┤┤┤┤"},
    {"┬╦╤╥", "┬┬┬┬"},
    {"┴╩╧╨", "┴┴┴┴"},
    {"┼╬╪╫", "┼┼┼┼"},
    // Shades as the checkerboard, half blocks as the line along their edge.
    {"░▒▓", "▒▒▒"},
    {"█▀▄▌▐", "#⎺⎽││"},
    // What the DEC set has exactly, and its nearest for bullets.
    {"°±≤≥π£♦", "°±≤≥π£◆"},
    {"■•∙·", "◆···"},
    // The nearest ASCII.
    {"ÇüéâäàåçêëèïîìÄÅÉ", "CueaaaaceeeiiiAAE"},
    {"ôöòûùÿÖÜ¢¥ƒáíóúñÑ", "ooouuyOUcYfaiounN"},
    {"←→↑↓↔►◄▲▼‼«»¡≡÷≈²ⁿ", "<>^v-><^v!<>!=/~2n"},
    // No likeness at all.
    {"☺♥½¼ΩΦ√∞⌂", "?????????"},
};

std::vector<std::string> utf8_characters(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    out.emplace_back(text.substr(i, length));
    i += length;
  }
  return out;
}

// The code whose PC glyph this UTF-8 character is, the pictures of the
// control codes included.
std::uint8_t code_of(std::string_view glyph) {
  for (int code = 1; code < 255; ++code)
    if (cp437_utf8(static_cast<std::uint8_t>(code)) == glyph)
      return static_cast<std::uint8_t>(code);
  ADD_FAILURE() << glyph << " is no glyph of the PC set";
  return ' ';
}

TEST(FrameRendererSevenBit, LinesShadesAndLettersShowAsTheirNearestGlyph) {
  for (const Shown& group : shown_as) {
    const std::vector<std::string> pc = utf8_characters(group.pc);
    const std::vector<std::string> terminal = utf8_characters(group.terminal);
    ASSERT_EQ(pc.size(), terminal.size()) << group.pc;
    TextScreen s;
    s.reset_window();
    s.place_cursor(1, 1);
    for (const std::string& glyph : pc) s.put_glyph(code_of(glyph));
    FrameRenderer renderer;
    renderer.set_encoding(GlyphEncoding::SevenBit);
    VirtualTerminal vt;
    vt.apply(renderer.render(s, {}, fits));
    for (std::size_t i = 0; i < pc.size(); ++i)
      EXPECT_EQ(vt.cell(1, static_cast<int>(i) + 1).glyph, terminal[i]) << pc[i];
  }
}

// The set is switched where the glyphs change from one to the other and
// back at the end of the frame, also when its last cell is a line.
TEST(FrameRendererSevenBit, SwitchesTheSetOnlyWhereItChangesAndEndsInAscii) {
  TextScreen s;
  s.reset_window();
  FrameRenderer renderer;
  renderer.set_encoding(GlyphEncoding::SevenBit);
  renderer.render(s, {}, fits);

  s.place_cursor(1, 1);
  for (const int code : {0xC9, 0xCD, 0xBB, 0x41}) s.put_glyph(static_cast<std::uint8_t>(code));
  EXPECT_EQ(renderer.render(s, {}, fits), "\x1b[H\x1b[37m\x1b(0lqk\x1b(BA");

  s.place_cursor(2, 79);
  for (const int code : {0x78, 0xC4}) s.put_glyph(static_cast<std::uint8_t>(code));
  EXPECT_EQ(renderer.render(s, {}, fits), "\x1b[2;79Hx\x1b(0q\x1b(B");

  // After something else has drawn, the set in use is not taken for known.
  renderer.invalidate();
  const std::string repaint = renderer.render(s, {}, fits);
  EXPECT_EQ(repaint.rfind("\x1b[?25l\x1b[0;40m\x1b[2J\x1b[H\x1b[37m\x1b(0l", 0), 0u)
      << repaint.substr(0, 24);
  EXPECT_TRUE(all_seven_bit(repaint));
}

TEST(FrameRendererSevenBit, TheSizeNoticeIsAsciiToo) {
  FrameRenderer renderer;
  renderer.set_encoding(GlyphEncoding::SevenBit);
  const std::string notice = renderer.render(TextScreen{}, {}, {60, 20});
  EXPECT_TRUE(all_seven_bit(notice));
  EXPECT_NE(notice.find("\x1b(BLORAMENU needs at least"), std::string::npos);
}

}  // namespace
}  // namespace loramenu
