#include "console/frame_renderer.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/cp437.hpp"
#include "support/virtual_terminal.hpp"

namespace loramenu {
namespace {

using testing::VirtualTerminal;

constexpr host::TerminalSize fits{80, 25};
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

void expect_terminal_shows(const VirtualTerminal& vt, const TextScreen& s) {
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const Cell& cell = s.cell(r, c);
      const auto& shown = vt.cell(r, c);
      ASSERT_EQ(shown.glyph, std::string(cp437_utf8(cell.code))) << r << "," << c;
      ASSERT_EQ(shown.fg, cell.attr & 15) << r << "," << c;
      ASSERT_EQ(shown.bg, (cell.attr >> 4) & 7) << r << "," << c;
      ASSERT_EQ(shown.blink, (cell.attr & 0x80) != 0) << r << "," << c;
    }
  }
  EXPECT_TRUE(vt.violations().empty()) << vt.violations().front();
}

TEST(FrameRenderer, FirstFramePaintsEveryCellAfterOneClear) {
  const TextScreen s = busy_screen();
  FrameRenderer renderer;
  VirtualTerminal vt;
  vt.apply(renderer.render(s, {}, fits));
  expect_terminal_shows(vt, s);
  EXPECT_EQ(vt.clears(), 1);
  EXPECT_FALSE(vt.cursor_visible());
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
  // Only row 11 really changed; rows 10 and 12 were rewritten as they were.
  EXPECT_EQ(bytes, "\x1b[11;2H\x1b[97;41mSLOTNAME        ");
}

TEST(FrameRenderer, ColoursMapToAnsiAndBlinkIsTurnedOffWithoutAReset) {
  for (int pc = 0; pc < 8; ++pc) {
    TextScreen s;
    s.set_colours(pc + 16, pc);
    write_at(s, 1, 1, "x");
    FrameRenderer renderer;
    const std::string bytes = renderer.render(s, {}, fits);
    const int ansi = ansi_to_pc[pc];  // the table is its own inverse
    const std::string expected =
        "\x1b[0;" + std::to_string(30 + ansi) + ";" + std::to_string(40 + ansi) + ";5mx";
    EXPECT_NE(bytes.find(expected), std::string::npos) << pc;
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
  EXPECT_NE(notice.find("LORAMENU needs a terminal of 80 x 25; this one is 60 x 20."),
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

}  // namespace
}  // namespace loramenu
