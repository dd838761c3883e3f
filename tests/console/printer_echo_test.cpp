/*
 * Checks what a printer receives while text is drawn on a screen. A PrinterEcho is hung on a
 * TextScreen as its write listener, gathers the open row and hands the finished line to a
 * callback, which here appends it to a string. The expected strings thus show both the cells drawn
 * and the moment a line closes: at a line end, at a write on another row, or at finish().
 */
#include "console/printer_echo.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/line_editor.hpp"

namespace loramenu {
namespace {

// What the echo sends while `write` draws on a fresh screen, the line still
// open at the end finished as a job's close does.
std::string echoed(const std::function<void(TextScreen&)>& write,
                   GlyphEncoding encoding = GlyphEncoding::Utf8) {
  TextScreen screen;
  std::string job;
  PrinterEcho echo([&job](std::string_view line) { job += line; });
  echo.set_encoding(encoding);
  screen.set_write_listener(&echo);
  write(screen);
  echo.finish();
  return job;
}

TEST(PrinterEcho, LinesFollowTheWritesAndTheRowsTheyLandOn) {
  struct Case {
    const char* what;
    std::function<void(TextScreen&)> write;
    std::string job;
  };
  const Case cases[] = {
      {"a write that ends its line", [](TextScreen& s) { write_at(s, 3, 1, "Hello"); }, "Hello\n"},
      {"writes that stay on the line join it, each at its column",
       [](TextScreen& s) {
         // "CODE " fills columns 25 to 29 and the integer, as " 53 ", columns 30 to 33. The dash
         // goes to column 40, so seven blanks, columns 33 to 39, stand between the 3 and the dash
         // in print.
         write_at(s, 10, 25, "CODE ", Ending::StayOnLine);
         s.write_integer(53, Ending::StayOnLine);
         write_at(s, 10, 40, "-", Ending::EndLine);
       },
       std::string(24, ' ') + "CODE  53" + std::string(6, ' ') + " -\n"},
      {"a write on another row ends the open line",
       [](TextScreen& s) {
         write_at(s, 5, 1, "prompt", Ending::StayOnLine);
         write_at(s, 7, 3, "next", Ending::StayOnLine);
       },
       "prompt\n  next\n"},
      {"an empty write that ends its line is an empty line",
       [](TextScreen& s) {
         // The middle write starts at column 25 too, yet its line comes out without the 24 blanks,
         // since nothing follows them.
         write_at(s, 13, 25, "one");
         write_at(s, 14, 25, "");
         write_at(s, 15, 25, "three");
       },
       std::string(24, ' ') + "one\n\n" + std::string(24, ' ') + "three\n"},
      {"blanks at a line's end print as nothing",
       [](TextScreen& s) {
         write_at(s, 7, 20, std::string(59, ' '));
         write_at(s, 8, 1, "x   ");
       },
       "\nx\n"},
      {"a text longer than a row wraps as the screen shows it",
       [](TextScreen& s) { write_at(s, 7, 1, std::string(85, 'w')); },
       std::string(80, 'w') + "\n" + "wwwww\n"},
      {"a row filled to its last column ends once",
       [](TextScreen& s) { write_at(s, 7, 1, std::string(80, 'f')); }, std::string(80, 'f') + "\n"},
      {"a later write over the same open row takes the cells it covers",
       [](TextScreen& s) {
         write_at(s, 9, 1, "abcdef", Ending::StayOnLine);
         write_at(s, 9, 3, "XY", Ending::StayOnLine);
       },
       "abXYef\n"},
      {"tabs print as the spaces they are, a bell and a form feed as nothing",
       [](TextScreen& s) { write_at(s, 7, 1, "a\tb\a\x0c" "c"); }, "a       b\nc\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(echoed(c.write), c.job) << c.what;
}

TEST(PrinterEcho, GlyphsGoOutInTheTerminalsEncodingAndNeverAsControls) {
  // Codes the screen draws as glyphs: the PC's pictures of controls, lines
  // and accents. Nothing of them reaches the printer as a control byte.
  const std::string codes = "\x01\x1b\xb3\xc4\xc9\xcd\x82\xb0";
  const auto write = [&codes](TextScreen& s) {
    s.set_cursor(7, 1);
    for (char c : codes) s.put_glyph(static_cast<std::uint8_t>(c));
    s.line_advance();
  };
  // Each of the eight codes gives one printed character in either encoding; 0x01 comes out as a
  // question mark in seven bits.
  EXPECT_EQ(echoed(write, GlyphEncoding::Utf8), "☺←│─╔═é░\n");
  EXPECT_EQ(echoed(write, GlyphEncoding::SevenBit), "?<|-+-e#\n");
}

TEST(PrinterEcho, TheLineEditorsEchoPrintsTheLineAsItEnds) {
  TextScreen screen;
  std::string job;
  PrinterEcho echo([&job](std::string_view line) { job += line; });
  screen.set_write_listener(&echo);
  write_at(screen, 19, 25, "Hit RETURN ", Ending::StayOnLine);
  LineEditor editor(screen);
  // The prompt ends at column 35, so typing starts at column 36. DeleteLeft takes the d, Home goes
  // back to column 36 and not to column 1, and X overwrites the a, leaving Xbc. No finish()
  // follows: end_line() itself must close the line.
  editor.type("abcd");
  editor.edit(LineKey::DeleteLeft);
  editor.edit(LineKey::Home);
  editor.type("X");
  editor.end_line();
  EXPECT_EQ(job, std::string(24, ' ') + "Hit RETURN Xbc\n");
}

TEST(PrinterEcho, LineEndsAreThePrintersAndAFailedSendLeavesNothingOpen) {
  TextScreen screen;
  std::string job;
  int sends = 0;
  PrinterEcho echo([&](std::string_view line) {
    if (++sends == 1) throw std::runtime_error("printer");
    job += line;
  });
  echo.set_line_end("\r\n");
  screen.set_write_listener(&echo);
  EXPECT_THROW(write_at(screen, 3, 1, "lost"), std::runtime_error);
  write_at(screen, 4, 1, "kept");
  // "kept" was already sent when its line ended, so finish() must add nothing; text held over from
  // the failed send would show up in the job.
  echo.finish();
  EXPECT_EQ(job, "kept\r\n");
}

}  // namespace
}  // namespace loramenu
