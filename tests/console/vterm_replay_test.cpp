// The renderer's bytes replayed into libvterm, a terminal written apart from
// tmux, and every cell and the cursor compared with the screen model after
// each frame: first along the roads a user takes through the whole program
// on the fake host, then the renderer alone over random screens, size
// changes and a repaint over a spoilt terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "console/cp437.hpp"
#include "host/real_file_service.hpp"
#include "support/fake_host.hpp"
#include "support/libvterm_terminal.hpp"
#include "support/model_match.hpp"
#include "support/output_rule.hpp"
#include "support/virtual_terminal.hpp"

namespace loramenu {
namespace {

using testing::differences_from_model;
using testing::FakeHost;
using testing::LibvtermTerminal;
using testing::readable_bytes;
using testing::run_program;

// On a terminal smaller than the screen the renderer shows a one-line
// notice of the size it needs instead, on an otherwise blank terminal.
std::string differences_from_notice(const LibvtermTerminal& terminal) {
  std::string notice = FrameRenderer::too_small_notice({terminal.cols(), terminal.rows()});
  notice.resize(static_cast<std::size_t>(terminal.cols()), ' ');
  std::string report;
  if (terminal.row_text(1) != notice)
    report += "row 1 shows '" + terminal.row_text(1) + "', not the notice\n";
  for (int r = 2; r <= terminal.rows(); ++r)
    if (terminal.row_text(r) != std::string(static_cast<std::size_t>(terminal.cols()), ' '))
      report += "row " + std::to_string(r) + " is not blank: '" + terminal.row_text(r) + "'\n";
  if (terminal.cursor_visible()) report += "the cursor is shown\n";
  return report;
}

bool too_small(const LibvtermTerminal& terminal) {
  return terminal.cols() < FrameRenderer::least_cols || terminal.rows() < FrameRenderer::least_rows;
}

// The glyph libvterm shows for a code in 7-bit output: its ASCII
// character, or its DEC line.
std::string seven_bit_glyph(std::uint8_t code) {
  const SevenBitGlyph g = cp437_seven_bit(code);
  if (!g.graphics) return std::string(1, g.ch);
  // libvterm draws the DEC less-equal and greater-equal in their slanted
  // forms; the rest of the set as a VT100 does.
  if (g.ch == 'y') return std::string("\u2A7D");
  if (g.ch == 'z') return std::string("\u2A7E");
  return testing::dec_graphics_glyph(g.ch);
}

// The harness itself: what it reads back from libvterm, and how it tells
// a difference.
TEST(VtermHarness, ReadsCellsAndTheCursorBackAsAPersonSeesThem) {
  LibvtermTerminal t;
  t.feed(
      "\x1b[34;41;5mA\x1b[94;47;25m\xe2\x95\x90\x1b[38;2;170;85;0;48;2;0;0;170mZ"
      "\x1b[0;1mB\x1b[0;44m\x1b[K\a");
  const auto a = t.cell(1, 1), line = t.cell(1, 2), rgb = t.cell(1, 3), bold = t.cell(1, 4),
             erased = t.cell(1, 5);
  EXPECT_EQ(a.glyph, "A");
  EXPECT_EQ(a.fg.pc_from_index(), 1);
  EXPECT_EQ(a.bg.pc_from_index(), 4);
  EXPECT_TRUE(a.blink);
  EXPECT_EQ(line.glyph, "\u2550");
  EXPECT_EQ(line.fg.pc_from_index(), 9);
  EXPECT_EQ(line.bg.pc_from_index(), 7);
  EXPECT_FALSE(line.blink);
  EXPECT_EQ(rgb.fg.pc_from_rgb(), 6);
  EXPECT_EQ(rgb.fg.pc_from_index(), -1);
  EXPECT_EQ(rgb.fg.describe(), "#AA5500");
  EXPECT_EQ(rgb.bg.pc_from_rgb(), 1);
  EXPECT_TRUE(bold.decorated());
  EXPECT_EQ(bold.fg.kind, testing::EmulatorColour::Kind::Default);
  EXPECT_EQ(bold.fg.pc_from_index(), -1);
  EXPECT_TRUE(erased.erased);
  EXPECT_EQ(erased.glyph, " ");
  EXPECT_EQ(erased.bg.pc_from_index(), 1);
  EXPECT_EQ(t.bells(), 1);

  EXPECT_TRUE(t.cursor_visible());
  t.feed("\x1b[7;9H\x1b[4 q\x1b[?25l");
  EXPECT_EQ(t.cursor_row(), 7);
  EXPECT_EQ(t.cursor_col(), 9);
  EXPECT_EQ(t.cursor_shape(), testing::EmulatorCursorShape::Underline);
  EXPECT_FALSE(t.cursor_blinking());
  EXPECT_FALSE(t.cursor_visible());
  t.feed("\x1b[?25h\x1b[0 q");
  EXPECT_TRUE(t.cursor_visible());
  EXPECT_TRUE(t.cursor_blinking());
  EXPECT_EQ(t.cursor_shape(), testing::EmulatorCursorShape::Block);

  EXPECT_TRUE(t.unrecognised().empty());
  t.feed("\x1b[?5W\x1b]52;c;SGk=\a");
  EXPECT_EQ(t.unrecognised(), (std::vector<std::string>{"CSI ?5W", "OSC 52;c;SGk="}));
}

TEST(VtermHarness, NamesTheFirstDifferingCellsOnBothSides) {
  TextScreen s;
  s.reset_window();
  write_at(s, 5, 5, "ok");
  FrameRenderer renderer;
  LibvtermTerminal t;
  t.feed(renderer.render(s, {}, {80, 25}));
  EXPECT_EQ(differences_from_model(t, s, {}), "");
  // A blank cell shows only its background: another foreground or blink
  // there is no difference, another background is.
  t.feed("\x1b[5;20H\x1b[31;5m \x1b[5;6H\x1b[31;47mK \x1b[?25h");
  EXPECT_EQ(differences_from_model(t, s, {}),
            "2 cells differ:\n"
            "  (5,6) model 'k' 7 on 0 | terminal 'K' 4 on 7 blinking\n"
            "  (5,7) model ' ' 7 on 0 | terminal ' ' 4 on 7 blinking\n"
            "cursor: model hidden | terminal blinking block at (5,8)");
  t.feed("\x1b[4 q\x1b[H\x1b[0;42m" + std::string(30, 'x'));
  testing::MatchRules rules;
  rules.cells_reported = 1;
  EXPECT_EQ(differences_from_model(t, s, {5, 81, CursorShape::Underline}, rules),
            "32 cells differ, the first 1:\n"
            "  (1,1) model ' ' 7 on 0 | terminal 'x' (default) on 2\n"
            "cursor: model steady underline at (5,80) | terminal steady underline at (1,31)");
}

// The program's terminal: every write goes into libvterm, and what libvterm
// then shows must be the model the console has just presented.
class ReplayTerminal final : public TerminalOutput {
 public:
  ReplayTerminal(int cols, int rows) : emulator(cols, rows) {}
  bool attached() const override { return true; }
  TerminalSize size() const override { return {emulator.cols(), emulator.rows()}; }
  unsigned resize_count() const override { return resizes_; }

  void write(std::string_view bytes) override {
    emulator.feed(bytes);
    ++writes;
    if (!first_difference.empty() || !program) return;
    if (auto rule = testing::follows_output_rule(bytes); !rule) {
      first_difference = "write " + std::to_string(writes) + ": " + rule.message();
      return;
    }
    const std::string found = too_small(emulator)
                                  ? differences_from_notice(emulator)
                                  : differences_from_model(emulator, program->screen(),
                                                           {program->screen().cursor_row(),
                                                            program->screen().cursor_col(),
                                                            program->console().cursor_shape()},
                                                           rules);
    if (!found.empty())
      first_difference = "write " + std::to_string(writes) + ", after " + std::to_string(*waits) +
                         " script actions:\n" + found +
                         "\nthe write was: " + readable_bytes(bytes, 400);
  }

  // A command's own output while it has the terminal: not the model's.
  void command_writes(std::string_view bytes) { emulator.feed(bytes); }

  void resize(int cols, int rows) {
    emulator.resize(cols, rows);
    ++resizes_;
  }

  LibvtermTerminal emulator;
  testing::MatchRules rules;
  Program* program = nullptr;
  const int* waits = nullptr;
  int writes = 0;
  std::string first_difference;

 private:
  unsigned resizes_ = 0;
};

// What a sloppy command leaves behind: lines that scroll the screen, one
// wider than it, the cursor moved, shown as a blinking bar, and colours and
// attributes still set. The program's take-back resets the modes a command
// may change; this is what the renderer itself must paint over.
std::string command_mess() {
  std::string out = "\x1b[1;4;7;33;44m";
  for (int line = 1; line <= 26; ++line) out += "output " + std::to_string(line) + "\r\n";
  out += std::string(95, '=') + "\r\n";
  return out + "\x1b[3;10H\x1b[5 q\x1b[?25h\x1b[K\x1b[2;5m";
}

// A document holding every byte that is not a line end, a tab or the end
// of file mark, each shown as its glyph, with lines longer than a row.
std::string every_byte_document() {
  std::string doc;
  for (int b = 0; b < 256; ++b) {
    if (b == '\r' || b == '\n' || b == '\t' || b == 26) continue;
    doc += static_cast<char>(b);
    if (b % 64 == 63) doc += "\r\n";
  }
  return doc + "\r\n" + std::string(170, '#') + "\r\nend\r\n";
}

struct Road {
  const char* name;
  // Keys one at a time: U and D are the arrows, every other character is
  // itself.
  const char* keys;
  // The text the terminal shows at the end of the road.
  const char* shows;
  // Empty: the sample collection; otherwise this command file, with the
  // document DOC.TXT beside it.
  std::string command_file = {};
  std::string document = {};
  int cols = 80, rows = 25;
  ColourDepth depth = ColourDepth::Ansi16;
};

void PrintTo(const Road& road, std::ostream* out) { *out << road.name; }

class VtermReplay : public ::testing::TestWithParam<Road> {};

TEST_P(VtermReplay, EveryFrameShowsTheModel) {
  const Road& road = GetParam();
  FakeHost fake;
  ReplayTerminal replay(road.cols, road.rows);
  replay.waits = &fake.waits;
  host::RealFileService collection(LORAMENU_SOURCE_DIR "/examples/collection");
  FileService* files = &collection;
  if (!road.command_file.empty()) {
    fake.command_file(road.command_file);
    fake.files.add_file("C:\\DOC.TXT", road.document);
    files = &fake.files;
  }
  fake.system.while_running = [&] { replay.command_writes(command_mess()); };
  for (const char* k = road.keys; *k; ++k) {
    if (*k == 'U')
      fake.up();
    else if (*k == 'D')
      fake.down();
    else if (*k == '~')
      fake.then([&] { replay.resize(60, 20); }).then([&] { replay.resize(80, 25); });
    else
      fake.press(character_key(static_cast<std::uint8_t>(*k)));
  }

  Program program(Host{replay, fake.keyboard, *files, fake.system, fake.system, fake.system});
  program.console().set_colour_depth(road.depth);
  if (road.depth == ColourDepth::Rgb24) replay.rules.colours = testing::MatchRules::Colours::VgaRgb;
  if (road.depth == ColourDepth::Monochrome)
    replay.rules.colours = testing::MatchRules::Colours::Monochrome;
  replay.program = &program;
  const auto end = run_program(program).end;
  if (end) program.console().finish(end->cursor_at_console);

  EXPECT_TRUE(replay.first_difference.empty()) << replay.first_difference;
  EXPECT_TRUE(fake.script.empty()) << "the road ended before its last key";
  bool found = false;
  for (int r = 1; r <= replay.emulator.rows(); ++r)
    found = found || replay.emulator.row_text(r).find(road.shows) != std::string::npos;
  EXPECT_TRUE(found) << "the terminal does not show \"" << road.shows << "\"";
  EXPECT_TRUE(replay.emulator.unrecognised().empty()) << replay.emulator.unrecognised().front();
  if (end) {
    // The shell goes on from where the console left its cursor.
    EXPECT_EQ(replay.emulator.cursor_row(), program.screen().cursor_row());
    EXPECT_EQ(replay.emulator.cursor_col(), std::min(program.screen().cursor_col(), 80));
  }
}

const std::string one_document = "Read,DOC.TXT,2\r\nMissing,NOSUCH.DOC,2\r\n";

INSTANTIATE_TEST_SUITE_P(
    Roads, VtermReplay,
    ::testing::Values(
        Road{"Start", "", "EXIT LORAMENU"},
        Road{"HighlightMovesBothWaysRound", "DDDUUUUUDDDDDDDDDD", "ABOUT VANTOLA"},
        Road{"ManualPagesAndBack", "\rCCQ", "Read the manual"},
        Road{"ListingThenAnyKeyBack", "D\rC", "List the files"},
        Road{"AboutPanelAndBack", "U\r", "products include"},
        Road{"AboutPanelDismissed", "U\r\r", "Read the manual"},
        Road{"UnrecognisedKindNotice", "DDDD\r", "COMMAND FUNCTION PROBLEM"},
        Road{"CommandAndTakeBack", "DD\r", "Read the manual"},
        Road{"CommandThenAPanel", "DDD\rU\r", "products include"},
        Road{"CommandOnALargerTerminal", "DD\r", "Read the manual", "", "", 100, 30},
        // rows 1 to 24 of the screen on the usual default terminal
        Road{"ManualPagesOn24Rows", "\rCCQ", "Read the manual", "", "", 80, 24},
        Road{"AboutPanelOn24Rows", "U\r", "products include", "", "", 80, 24},
        Road{"CommandOn24Rows", "DD\r", "Read the manual", "", "", 80, 24},
        // the VGA's own colours in RGB
        Road{"ManualPagesInRgb", "\rCCQ", "Read the manual", "", "", 80, 25, ColourDepth::Rgb24},
        Road{"ErrorPanelInRgbOn24Rows", "D\r\r", "Missing", one_document, "", 80, 24,
             ColourDepth::Rgb24},
        // without colours: bold, reverse and blink
        Road{"ManualPagesInMonochrome", "DU\rCCQ", "Read the manual", "", "", 80, 25,
             ColourDepth::Monochrome},
        Road{"AboutPanelInMonochromeOn24Rows", "U\r\r", "Read the manual", "", "", 80, 24,
             ColourDepth::Monochrome},
        Road{"ErrorPanelInMonochrome", "D\r\r", "Missing", one_document, "", 80, 25,
             ColourDepth::Monochrome},
        Road{"CommandInMonochromeOnALargerTerminal", "DD\r", "Read the manual", "", "", 100, 30,
             ColourDepth::Monochrome},
        Road{"ResizedBelowTheScreenAndBack", "D~D", "Read the manual"},
        Road{"ExitScreen", "UU\r", "VANTOLA Shareware"},
        Road{"ErrorPanelForAMissingFile", "D\r", "ERROR CODE", one_document},
        Road{"ErrorPanelDismissed", "D\r\r", "Missing", one_document},
        Road{"EveryByteInADocument", "\r", "end", one_document, every_byte_document()}),
    [](const ::testing::TestParamInfo<Road>& road) { return std::string(road.param.name); });

// The renderer alone: a frame at a time into libvterm, as the console does.
struct Replay {
  FrameRenderer renderer;
  LibvtermTerminal emulator;
  TerminalSize size{80, 25};
  testing::MatchRules rules;

  // The frame's bytes fed to the terminal, which must then show the model,
  // or the notice on a terminal too small for it.
  ::testing::AssertionResult show(const TextScreen& screen, CursorView cursor = {}) {
    const std::string bytes = renderer.render(screen, cursor, size);
    emulator.feed(bytes);
    // A sequence cut short or broken can look right on a terminal that
    // drops it; the rule catches it.
    if (auto rule = testing::follows_output_rule(bytes); !rule) return rule;
    const std::string found = too_small(emulator)
                                  ? differences_from_notice(emulator)
                                  : differences_from_model(emulator, screen, cursor, rules);
    if (found.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << found << "\nthe frame was: " << readable_bytes(bytes, 400);
  }
  // A resize, as the console takes it: the terminal is repainted.
  void resize(int cols, int rows) {
    emulator.resize(cols, rows);
    size = {cols, rows};
    renderer.invalidate();
  }
};

// Every character code, in every foreground and background, some blinking.
TextScreen every_glyph_screen() {
  TextScreen s;
  s.reset_window();
  for (int r = 1; r <= TextScreen::rows; ++r) {
    for (int c = 1; c <= TextScreen::cols; ++c) {
      const int n = (r - 1) * TextScreen::cols + (c - 1);
      s.set_colours((n / 7) % 32, (n / 3) % 16);
      s.place_cursor(r, c);
      s.put_glyph(static_cast<std::uint8_t>(n % 256));
    }
  }
  return s;
}

// One random change of the kind the program's screens make.
void change_at_random(TextScreen& s, std::mt19937& random) {
  auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
  s.set_colours(pick(0, 31), pick(0, 15));
  switch (pick(0, 5)) {
    case 0:
    case 1: {  // a run of glyphs, which may wrap and scroll
      s.place_cursor(pick(s.window_top(), s.window_bottom()), pick(1, 80));
      for (int n = pick(1, 120); n > 0; --n) s.put_glyph(static_cast<std::uint8_t>(pick(0, 255)));
      break;
    }
    case 2: {  // a text with its control characters acting
      s.place_cursor(pick(s.window_top(), s.window_bottom()), pick(1, 80));
      std::string text;
      for (int n = pick(0, 90); n > 0; --n) text += static_cast<char>(pick(0, 255));
      s.write_text(text, pick(0, 1) ? Ending::EndLine : Ending::StayOnLine);
      break;
    }
    case 3: {  // a narrower window cleared
      const int top = pick(1, 25);
      s.set_window(top, pick(top, 25));
      s.clear_window();
      s.reset_window();
      break;
    }
    case 4: {  // a window scrolled up a few rows
      const int top = pick(1, 24);
      s.set_window(top, pick(top, 25));
      for (int n = pick(1, 4); n > 0; --n) s.line_advance();
      s.reset_window();
      break;
    }
    case 5: break;  // colours alone: nothing to send
  }
}

// A way of drawing and a terminal to draw on.
struct Variant {
  const char* name;
  GlyphEncoding encoding;
  ColourDepth depth;
  int cols, rows;
  unsigned seed;
  bool erases = true;
};

void PrintTo(const Variant& v, std::ostream* out) { *out << v.name; }

class VtermRandomScreens : public ::testing::TestWithParam<Variant> {};

// Random screens one after another, each shown cell by cell. 7-bit output
// goes to a terminal that takes bytes of 0x80 and above as C1 controls, so
// a stray one would show; each cell must show its ASCII character or its
// DEC line.
TEST_P(VtermRandomScreens, EveryFrameShowsTheModel) {
  const Variant& v = GetParam();
  std::mt19937 random(v.seed);
  TextScreen s = every_glyph_screen();
  Replay replay;
  replay.resize(v.cols, v.rows);
  replay.renderer.set_encoding(v.encoding);
  replay.renderer.set_colour_depth(v.depth);
  replay.renderer.set_erase_in_colour(v.erases);
  if (v.encoding == GlyphEncoding::SevenBit) {
    replay.emulator.set_utf8(false);
    replay.rules.glyph = seven_bit_glyph;
  }
  if (v.depth == ColourDepth::Rgb24) replay.rules.colours = testing::MatchRules::Colours::VgaRgb;
  if (v.depth == ColourDepth::Monochrome)
    replay.rules.colours = testing::MatchRules::Colours::Monochrome;
  ASSERT_TRUE(replay.show(s)) << "first frame";
  const CursorShape shapes[] = {CursorShape::Hidden, CursorShape::Underline, CursorShape::Block};
  for (int frame = 1; frame <= 300; ++frame) {
    for (int n = std::uniform_int_distribution(0, 6)(random); n > 0; --n)
      change_at_random(s, random);
    // Mostly hidden, as the program is between waits; now and then shown
    // as a line entry shows it, the pending column 81 included.
    const CursorView cursor{std::uniform_int_distribution(1, 25)(random),
                            std::uniform_int_distribution(1, 81)(random),
                            shapes[std::uniform_int_distribution(0, 5)(random) % 3 == 0
                                       ? std::uniform_int_distribution(1, 2)(random)
                                       : 0]};
    ASSERT_TRUE(replay.show(s, cursor)) << "frame " << frame << " of seed " << v.seed;
  }
  replay.resize(60, 20);
  EXPECT_TRUE(replay.show(s));
  replay.resize(v.cols, v.rows);
  EXPECT_TRUE(replay.show(s));
  EXPECT_TRUE(replay.emulator.unrecognised().empty()) << replay.emulator.unrecognised().front();
}

INSTANTIATE_TEST_SUITE_P(
    VtermReplayRenderer, VtermRandomScreens,
    ::testing::Values(
        Variant{"Utf8", GlyphEncoding::Utf8, ColourDepth::Ansi16, 80, 25, 14},
        Variant{"SevenBitOnAnEightBitTerminal", GlyphEncoding::SevenBit, ColourDepth::Ansi16, 80,
                25, 7},
        Variant{"Utf8On24Rows", GlyphEncoding::Utf8, ColourDepth::Ansi16, 80, 24, 24},
        Variant{"Utf8InRgb", GlyphEncoding::Utf8, ColourDepth::Rgb24, 80, 25, 3},
        Variant{"SevenBitInRgbOn24Rows", GlyphEncoding::SevenBit, ColourDepth::Rgb24, 80, 24, 5},
        // Wider and taller: the erases must stay inside the screen.
        Variant{"Utf8OnALargerTerminal", GlyphEncoding::Utf8, ColourDepth::Ansi16, 100, 30, 11},
        Variant{"SevenBitOnALargerTerminal", GlyphEncoding::SevenBit, ColourDepth::Rgb24, 81, 26,
                9},
        // Without colours, and on a larger terminal.
        Variant{"Utf8Monochrome", GlyphEncoding::Utf8, ColourDepth::Monochrome, 80, 25, 31},
        Variant{"SevenBitMonochromeOn24Rows", GlyphEncoding::SevenBit, ColourDepth::Monochrome, 80,
                24, 32},
        Variant{"Utf8MonochromeOnALargerTerminal", GlyphEncoding::Utf8, ColourDepth::Monochrome, 90,
                27, 33},
        // Every blank written, for a terminal whose erases ignore the background.
        Variant{"Utf8WithoutErases", GlyphEncoding::Utf8, ColourDepth::Ansi16, 80, 25, 21, false}),
    [](const ::testing::TestParamInfo<Variant>& v) { return std::string(v.param.name); });

TEST(VtermReplayRenderer, SizeChangesShowTheNoticeOrTheScreen) {
  const TextScreen s = every_glyph_screen();
  Replay replay;
  ASSERT_TRUE(replay.show(s));
  const TerminalSize sizes[] = {{60, 20}, {60, 20},  {100, 30}, {80, 24}, {79, 25},
                                {80, 25}, {132, 43}, {20, 2},   {80, 25}};
  for (const TerminalSize size : sizes) {
    replay.resize(size.cols, size.rows);
    EXPECT_TRUE(replay.show(s, {7, 20, CursorShape::Underline})) << size.cols << " x " << size.rows;
  }
  // A change on the larger terminal, after the repaint there.
  replay.resize(100, 30);
  ASSERT_TRUE(replay.show(s));
  TextScreen changed = s;
  write_at(changed, 12, 30, "changed on a larger terminal");
  EXPECT_TRUE(replay.show(changed));
}

TEST(VtermReplayRenderer, InvalidateRepaintsOverASpoiltTerminal) {
  TextScreen s = every_glyph_screen();
  Replay replay;
  ASSERT_TRUE(replay.show(s, {3, 3, CursorShape::Block}));
  // Something else writes: text, colours, erases in another colour, a
  // scrolled screen and a changed cursor.
  replay.emulator.feed(
      "\x1b[0;1;7;35;42mjunk\x1b[5;5H\x1b[2K\x1b[10;1H\x1b[J\x1b[25;80H\r\n\n\x1b[3 q\x1b[?25h");
  ASSERT_FALSE(replay.show(s, {3, 3, CursorShape::Block})) << "the spoiling did not show";
  replay.renderer.invalidate();
  EXPECT_TRUE(replay.show(s, {3, 3, CursorShape::Block}));
  // An unchanged frame after the repaint sends nothing at all.
  EXPECT_EQ(replay.renderer.render(s, {3, 3, CursorShape::Block}, replay.size), "");
  // And the repaint of a changed model shows the change.
  replay.renderer.invalidate();
  write_at(s, 25, 1, std::string(80, '\xdb'), Ending::StayOnLine);
  EXPECT_TRUE(replay.show(s));
  EXPECT_TRUE(replay.emulator.unrecognised().empty()) << replay.emulator.unrecognised().front();
}

}  // namespace
}  // namespace loramenu
