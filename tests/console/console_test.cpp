// The console between the model and the terminal: when the bell rings, and
// what 7-bit output leaves of the texts sent through the console output.
#include "console/console.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/fake_host.hpp"

namespace loramenu {
namespace {

using testing::BeepCount;
using testing::FakeTerminal;

std::size_t bells(const std::string& bytes) { return std::count(bytes.begin(), bytes.end(), '\a'); }

TEST(Console, BeepsRingOnceAfterTheFrameThatHeldThem) {
  FakeTerminal terminal;
  Console console(terminal);
  BeepCount beeps(console);
  TextScreen& s = console.screen();
  s.reset_window();
  console.present();
  terminal.bytes.clear();

  // 960 bell codes in one page of text: one bell, after the page's cells.
  std::string page;
  for (int i = 0; i < 960; ++i) page += i % 60 == 0 ? "\a-" : "\a";
  write_at(s, 7, 1, page + "end");
  EXPECT_EQ(beeps.count, 960);
  EXPECT_EQ(terminal.bytes, "") << "nothing goes out before the frame";
  console.present();
  EXPECT_EQ(bells(terminal.bytes), 1u);
  EXPECT_EQ(terminal.bytes.back(), '\a');
  EXPECT_EQ(terminal.shown.row_text(7).substr(0, 19), "----------------end");

  // A frame with no beep rings nothing; a beep with nothing drawn is just
  // the bell.
  terminal.bytes.clear();
  write_at(s, 8, 1, "quiet");
  console.present();
  EXPECT_EQ(bells(terminal.bytes), 0u);
  terminal.bytes.clear();
  s.beep();
  s.beep();
  console.present();
  EXPECT_EQ(terminal.bytes, "\a");
  console.present();
  EXPECT_EQ(terminal.bytes, "\a");
  EXPECT_EQ(beeps.count, 962);
}

TEST(Console, ABellOwedRingsBeforeTheConsoleOutputAndAtTheEnd) {
  FakeTerminal terminal;
  Console console(terminal);
  console.screen().beep();
  console.console_output("*Break*");
  const std::size_t bell = terminal.bytes.find('\a');
  ASSERT_NE(bell, std::string::npos);
  EXPECT_LT(bell, terminal.bytes.find("*Break*"));
  EXPECT_EQ(bells(terminal.bytes), 1u);

  // After the console output no frame is drawn, but a bell still rings.
  console.screen().beep();
  console.finish(false);
  EXPECT_EQ(bells(terminal.bytes), 2u);
  EXPECT_EQ(terminal.bytes.back(), '\a');
}

TEST(Console, NoTerminalNoBell) {
  FakeTerminal terminal;
  terminal.attached_ = false;
  Console console(terminal);
  BeepCount beeps(console);
  console.screen().beep();
  console.present();
  console.finish(true);
  EXPECT_EQ(terminal.bytes, "");
  EXPECT_EQ(beeps.count, 1);
}

// Each frame is drawn from the rows written since the one before: whatever
// wrote them, and across a terminal too small for the screen and back.
TEST(Console, EveryFrameShowsEveryRowWrittenSinceTheLast) {
  FakeTerminal terminal;
  Console console(terminal);
  TextScreen& s = console.screen();
  auto shows_the_screen = [&] {
    for (int r = 1; r <= 25; ++r) {
      std::string text;
      for (int c = 1; c <= 80; ++c) text += static_cast<char>(s.cell(r, c).code);
      if (terminal.shown.row_text(r) != text) return ::testing::AssertionFailure() << "row " << r;
    }
    return ::testing::AssertionSuccess();
  };
  s.reset_window();
  write_at(s, 2, 1, "first");
  console.present();
  EXPECT_TRUE(shows_the_screen());
  s.set_window(5, 9);
  for (int line = 0; line < 8; ++line) s.write_text("line " + std::to_string(line), Ending::EndLine);
  console.present();
  EXPECT_TRUE(shows_the_screen());
  s.clear_window();
  write_at(s, 7, 3, "after the clear");
  s.set_function_key_line(true);
  console.present();
  EXPECT_TRUE(shows_the_screen());
  terminal.resize(60, 20);
  console.present();
  write_at(s, 8, 3, "while too small");
  console.present();
  terminal.resize(80, 25);
  console.present();
  EXPECT_TRUE(shows_the_screen());
  write_at(s, 9, 3, "and after");
  console.present();
  EXPECT_TRUE(shows_the_screen());
}

TEST(Console, SevenBitOutputKeepsTheConsoleTextsAndTheEndInAscii) {
  FakeTerminal terminal;
  Console console(terminal);
  console.set_encoding(GlyphEncoding::SevenBit);
  TextScreen& s = console.screen();
  s.reset_window();
  // A frame ending on a line glyph, then the texts of a break.
  write_at(s, 1, 1, "\xc9\xcd\xbb", Ending::StayOnLine);
  console.set_cursor_shape(CursorShape::Underline);
  console.present();
  console.set_cursor_shape(CursorShape::Hidden);
  console.console_output("*Break*");
  console.console_output("\r\nHit any key to return to system");
  s.set_function_key_line(true);
  console.finish(false);
  EXPECT_TRUE(std::all_of(terminal.bytes.begin(), terminal.bytes.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  EXPECT_LT(terminal.bytes.rfind("\x1b(B"), terminal.bytes.find("*Break*"));
  EXPECT_FALSE(terminal.shown.graphics_chosen());
}

}  // namespace
}  // namespace loramenu
