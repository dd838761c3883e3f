// Self-tests of the tmux driver against printf and sh in the pane: if these
// fail, no end-to-end result means anything.
#include <unistd.h>

#include <string>

#include "e2e/tmux_driver.hpp"

namespace loramenu::testing {
namespace {

SessionOptions shell(std::string command) {
  SessionOptions options;
  options.command = std::move(command);
  return options;
}

TEST(TmuxDriver, ReadsColoursAsPcNumbers) {
  struct Case {
    const char* sgr;
    int fg, bg;
    bool blink;
  };
  // One row per case; each row starts from the defaults.
  const Case cases[] = {
      {"31;44", 4, 1, false},  // red on blue: ANSI and PC swap 1 and 4
      {"33;46", 6, 3, false},  // brown on cyan: and 3 and 6
      {"30;47", 0, 7, false},         {"32;45", 2, 5, false},
      {"94;40", 9, 0, false},  // bright foregrounds come back as 90-97
      {"97;41;5", 15, 4, true},       {"5;25", -1, -1, false},  // blink off again
      {"36;43;5;0", -1, -1, false},                             // reset comes back as 0
      {"37;44;39;49", -1, -1, false}, {"38;5;3;48;5;2", 6, 2, false},
      {"53", -1, -1, false},      // overline comes back as 5:3, which is not blink
      {"93;103", 14, 14, false},  // a bright background is not a PC background
  };
  std::string script = "printf '";
  for (const Case& c : cases) script += std::string("\\033[0m\\033[") + c.sgr + "mX\\n";
  script += "\\033[0m'; exec sleep 100";
  TmuxSession session(shell(script));
  const int last = static_cast<int>(std::size(cases));
  ASSERT_TRUE(session.wait_for_text(last, "X"));
  const Screen screen = session.capture();
  for (int i = 0; i < last; ++i) {
    const Case& c = cases[i];
    const Cell& cell = screen.at(i + 1, 1);
    EXPECT_EQ(cell.glyph, "X") << c.sgr;
    EXPECT_EQ(cell.fg, c.fg) << "SGR " << c.sgr << "\n" << screen.dump();
    EXPECT_EQ(cell.bg, c.bg) << "SGR " << c.sgr;
    EXPECT_EQ(cell.blink, c.blink) << "SGR " << c.sgr;
  }
}

TEST(TmuxDriver, CarriesColoursAcrossRowsAndReadsGlyphs) {
  // Blue paint over the end of row 1 and the start of row 2: tmux writes the
  // colour once, before row 1's cells.
  TmuxSession session(
      shell("printf '\\033[1;78H\\033[33;44mab\\342\\230\\272\\302\\267\\033[0m'; exec sleep 100"));
  ASSERT_TRUE(session.wait_for_text(2, "\u00b7"));
  const Screen screen = session.capture();
  EXPECT_EQ(screen.text_at(1, 78, 3), "ab\u263a");
  EXPECT_EQ(screen.text_at(2, 1, 1), "\u00b7");
  EXPECT_EQ(screen.picture(1, 2, Layer::Background)[1].substr(0, 2), "b.") << screen.dump();
  EXPECT_EQ(screen.at(2, 1).fg, 6);
  // The foreground of blank cells does not show.
  EXPECT_TRUE(picture_matches(screen, 1, Layer::Foreground, std::string(77, '-') + "yyy"));
}

// tmux's capture stops after a line's last written cell; the cells after
// it, and whole rows, that were only erased get their background from the
// session's own client. RGB colours come back as the PC colours they are.
TEST(TmuxDriver, ErasedCellsKeepTheirBackgroundAndRgbIsRead) {
  TmuxSession session(shell(
      "printf '\\033[44m\\033[2J\\033[3;1H\\033[41mabc\\033[42m\\033[K\\033[5;10H"
      "\\033[38;2;170;85;0;48;2;0;0;170mRGB\\033[48;2;85;85;85m\\033[K\\033[0m'; exec sleep 100"));
  ASSERT_TRUE(session.wait_for_text(5, "RGB"));
  const Screen s = session.capture();
  EXPECT_TRUE(picture_matches(s, 1, Layer::Background,
                              std::string(80, 'b') + "\n" + std::string(80, 'b') + "\nrrr" +
                                  std::string(77, 'g') + "\n" + std::string(80, 'b') + "\n" +
                                  std::string(12, 'b') + std::string(68, 'K')));
  EXPECT_FALSE(s.at(3, 4).from_capture);
  EXPECT_TRUE(s.at(3, 3).from_capture);
  const Cell& rgb = s.at(5, 10);
  EXPECT_EQ(rgb.fg, 6);
  EXPECT_EQ(rgb.bg, 1);
  EXPECT_TRUE(rgb.fg_rgb && rgb.bg_rgb);
  EXPECT_TRUE(s.at(5, 80).bg_rgb);
  EXPECT_FALSE(s.at(3, 1).bg_rgb || s.at(3, 1).fg_rgb);
}

TEST(TmuxDriver, ParsesColonForms) {
  const Screen screen =
      parse_capture("\x1b[38:5:4mA\x1b[48:2::1:2:3mB\x1b[4:3;5mC\x1b[0;37;44mD\nE", 5, 2);
  EXPECT_EQ(screen.at(1, 1).fg, 1);
  EXPECT_EQ(screen.at(1, 2).bg, -2);
  EXPECT_TRUE(screen.at(1, 3).blink);
  EXPECT_EQ(screen.at(1, 4).fg, 7);
  EXPECT_EQ(screen.at(2, 1).bg, 1);
  EXPECT_EQ(screen.at(2, 2).glyph, " ");
}

// SO and SI mark the cells drawn from the DEC graphics set and take no cell.
TEST(TmuxDriver, MarksCellsFromTheDecGraphicsSet) {
  const Screen screen = parse_capture("a\016lqk\017b\nx", 6, 2);  // SO, SI in octal
  EXPECT_EQ(screen.text_at(1, 1, 5), "alqkb");
  EXPECT_FALSE(screen.at(1, 1).graphics);
  EXPECT_TRUE(screen.at(1, 2).graphics);
  EXPECT_TRUE(screen.at(1, 4).graphics);
  EXPECT_FALSE(screen.at(1, 5).graphics);
  EXPECT_EQ(screen.at(1, 6).glyph, " ");
  EXPECT_FALSE(screen.at(2, 1).graphics);
}

TEST(TmuxDriver, ReadsCursorAndModes) {
  TmuxSession session(
      shell("printf '\\033[?25l\\033[?7l\\033[?1h\\033[5;10r\\033[7;12Hdone'; exec sleep 100"));
  ASSERT_TRUE(session.wait_for_text(7, "done"));
  const Screen screen = session.capture();
  EXPECT_EQ(screen.cursor_row, 7);
  EXPECT_EQ(screen.cursor_col, 16);
  EXPECT_FALSE(screen.cursor_visible);
  const ModeFlags flags = session.mode_flags();
  EXPECT_FALSE(flags.cursor);
  EXPECT_FALSE(flags.wrap);
  EXPECT_TRUE(flags.keypad_cursor);
  EXPECT_EQ(flags.scroll_upper, 4);
  EXPECT_EQ(flags.scroll_lower, 9);
  EXPECT_FALSE(session.modes_restored());

  TmuxSession plain(shell("true"));
  ASSERT_EQ(plain.wait_exit(), 0);
  EXPECT_TRUE(plain.modes_restored());
  const Screen after = plain.capture();
  EXPECT_EQ(after.cursor_row, 1);
  EXPECT_TRUE(after.cursor_visible);
}

TEST(TmuxDriver, KeepsExitStatusAndTerminalSettings) {
  struct Case {
    const char* command;
    const char* key;  // sent once the command runs, if any
    int status;
    bool settings_kept;
  };
  const Case cases[] = {
      {"true", nullptr, 0, true},
      {"sh -c 'stty -echo -icanon; exit 3'", nullptr, 3, false},
      {"sh -c 'kill -TERM $$'", nullptr, 128 + 15, true},
      // C-c reaches the whole foreground group; the wrapper must outlive it.
      {"sleep 100", "C-c", 128 + 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    TmuxSession session(shell(c.command));
    if (c.key) {
      ASSERT_TRUE(session.program_pid());
      session.send_keys(c.key);
    }
    EXPECT_EQ(session.wait_exit(), c.status);
    EXPECT_FALSE(session.stty_before().empty());
    EXPECT_EQ(session.stty_before() == session.stty_after(), c.settings_kept)
        << session.stty_before() << "\n"
        << session.stty_after();
    EXPECT_EQ(session.tty_blocking_after(), true);
  }
}

TEST(TmuxDriver, SeesANonBlockingTtyLeftBehind) {
  if (access("/usr/bin/perl", X_OK) != 0) GTEST_SKIP() << "needs perl to set O_NONBLOCK";
  TmuxSession session(shell("perl -e 'use Fcntl; fcntl(STDIN, F_SETFL, O_NONBLOCK) or die'"));
  EXPECT_EQ(session.wait_exit(), 0);
  EXPECT_EQ(session.tty_blocking_after(), false);
}

TEST(TmuxDriver, RecordsEveryByteWritten) {
  SessionOptions options = shell("printf 'a\\033[1mb\\n\\302\\267'");
  options.record_output = true;
  TmuxSession session(options);
  EXPECT_EQ(session.wait_exit(), 0);
  // As the terminal got them: after the tty's own newline translation.
  EXPECT_EQ(session.output_bytes(), "a\x1b[1mb\r\n\xc2\xb7");
}

TEST(TmuxDriver, FindsTheProgramAndWhatItLeavesBehind) {
  TmuxSession running(shell("sleep 100"));
  const std::optional<pid_t> pid = running.program_pid();
  ASSERT_TRUE(pid);
  EXPECT_EQ(read_file("/proc/" + std::to_string(*pid) + "/comm"), "sleep\n");
  EXPECT_EQ(running.leftover_processes(), std::vector<pid_t>{*pid});

  // An orphan adopted by init still counts as left behind.
  TmuxSession orphaning(shell("sh -c 'sleep 100 & exit 0'"));
  EXPECT_EQ(orphaning.wait_exit(), 0);
  EXPECT_FALSE(orphaning.wait_no_leftovers(Timeout{100}));

  TmuxSession clean(shell("true"));
  EXPECT_EQ(clean.wait_exit(), 0);
  EXPECT_TRUE(clean.wait_no_leftovers());
}

TEST(TmuxDriver, SendsLiteralTextWorkingDirEnvironmentAndResizes) {
  TempDir dir;
  dir.write_file("sub/NOTE.TXT", crlf("one\ntwo\n"));
  SessionOptions options =
      shell("printf '%s|%s|' \"$PWD\" \"$GREETING\"; wc -c < sub/NOTE.TXT; cat");
  options.working_dir = dir.path();
  options.environment = {{"GREETING", "it's here"}};
  TmuxSession session(options);
  const std::string expected = dir.path().string() + "|it's here|10";
  ASSERT_TRUE(session.wait_for_text(1, expected));
  // The tty echoes what cat is sent; a trailing ';' must survive tmux.
  session.send_literal("-a;b;");
  ASSERT_TRUE(session.wait_for_text(2, "-a;b;"));
  session.resize(100, 30);
  const Screen screen = session.capture();
  EXPECT_EQ(screen.cols(), 100);
  EXPECT_EQ(screen.rows(), 30);
}

}  // namespace
}  // namespace loramenu::testing
