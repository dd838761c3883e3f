// Entries that run a command line, with the real program in an 80 x 25 pane:
// the interpreter and what it is given, the refusals, and the hand-over of
// the terminal to the command and back. After every command the menu must
// look exactly as it did at start.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/action_screens.hpp"
#include "e2e/probes.hpp"
#include "e2e/tmux_driver.hpp"

namespace loramenu::testing {
namespace {

using namespace actions;
namespace fs = std::filesystem;

// An interpreter that only notes how it was called: one bracketed line per
// argument in ARGV.OUT, then their number in ARGC.OUT, in the directory the
// program runs in.
fs::path write_recorder(const TempDir& dir) {
  const fs::path script = dir.write_file("record.sh",
                                         "#!/bin/sh\n"
                                         "for a do printf '[%s]\\n' \"$a\"; done >ARGV.OUT\n"
                                         "echo $# >ARGC.OUT\n");
  fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  return script;
}

SessionOptions with_comspec(const TempDir& dir, const std::string& value) {
  SessionOptions options = program_using_sh(dir);
  options.prefix.clear();
  options.environment.emplace_back("COMSPEC", value);
  return options;
}

// The menu's own picture must be back, and the program waiting for keys.
::testing::AssertionResult menu_back(TmuxSession& session, const Screen& golden) {
  return wait_for_screen(session, golden, "the rebuilt menu on slot 0");
}

::testing::AssertionResult leave(TmuxSession& session) {
  session.send_keys("Up");
  if (auto up = session.wait_until([](const Screen& s) { return highlighted(s, 7); }, "slot 7");
      !up)
    return up;
  session.send_keys("Up");
  if (auto up = session.wait_until([](const Screen& s) { return highlighted(s, 6); }, "slot 6");
      !up)
    return up;
  session.send_keys("Enter");
  const std::optional<int> status = session.wait_exit();
  if (status != 0) return ::testing::AssertionFailure() << "the program did not exit with 0";
  return ::testing::AssertionSuccess();
}

TEST(CommandsEndToEnd, KindsOneAndFourRunTheirLineAndTheMenuIsRebuilt) {
  TempDir dir;
  dir.write_file("LORAMENU.CMD", command_file({"Write one,echo one >ONE.OUT,1",
                                               "Write four,echo four >FOUR.OUT,4"}));
  TmuxSession session(program_using_sh(dir));
  const Screen golden = start_menu(session);

  session.send_keys("Enter");
  ASSERT_TRUE(wait_for_file(dir.path() / "ONE.OUT"));
  ASSERT_TRUE(menu_back(session, golden));
  EXPECT_EQ(read_file(dir.path() / "ONE.OUT"), "one\n");

  ASSERT_TRUE(move_to_slot(session, 1));
  session.send_keys("Enter");
  ASSERT_TRUE(wait_for_file(dir.path() / "FOUR.OUT"));
  ASSERT_TRUE(menu_back(session, golden));
  EXPECT_EQ(read_file(dir.path() / "FOUR.OUT"), "four\n");
  EXPECT_TRUE(leave(session));
}

TEST(CommandsEndToEnd, ACommandThatRewritesTheCommandFileShowsTheNewEntriesAtOnce) {
  TempDir dir;
  dir.write_file("LORAMENU.CMD",
                 command_file({"Rewrite,\"printf 'Fresh one,true,1\\r\\nFresh two,true,4\\r\\n"
                               "Fresh three,true,1\\r\\n' >LORAMENU.CMD\",1",
                               "Old entry,true,1"}));
  TmuxSession session(program_using_sh(dir));
  const Screen golden = start_menu(session);
  session.send_keys("Enter");
  ASSERT_TRUE(session.wait_until(
      [](const Screen& s) {
        return s.row_text(12).find("Fresh three") != std::string::npos && highlighted(s, 0) &&
               !s.cursor_visible;
      },
      "the new entries"));
  const Screen menu = session.capture();
  EXPECT_TRUE(screens_match(menu, golden, 1, 9));
  EXPECT_TRUE(screens_match(menu, golden, 18, 25));
  EXPECT_TRUE(rows_match(menu, 10, R"(
 Fresh one
 Fresh two
 Fresh three
 *
 *
 *
 EXIT LORAMENU
 ABOUT VANTOLA)"));
  EXPECT_TRUE(highlighted(menu, 0)) << menu.dump();
  EXPECT_TRUE(slot_normal(menu, 1)) << menu.dump();
}

TEST(CommandsEndToEnd, TheInterpreterGetsDashCAndTheTextUnchanged) {
  struct Case {
    const char* field;  // the argument as the command file holds it
    const char* argv;   // what the interpreter receives, one bracketed line each
    const char* argc;
  };
  const Case cases[] = {
      // Quotes, redirections, pipes, a TAB, a variable: nothing is interpreted.
      {"echo \"a  b\"\t'c d' >OUT <IN | tr a-z A-Z 2>&1 && $HOME; exit",
       "[-c]\n[echo \"a  b\"\t'c d' >OUT <IN | tr a-z A-Z 2>&1 && $HOME; exit]\n", "2\n"},
      // Quoted in the file: leading and trailing spaces and a comma kept.
      {"\"   two, spaces; and | pipes   \"", "[-c]\n[   two, spaces; and | pipes   ]\n", "2\n"},
      // Nothing at all: the interpreter alone, as for an interactive start.
      {"", "", "0\n"},
      // A text that begins like an option comes after the end of the options.
      {"-x; exit", "[-c]\n[--]\n[-x; exit]\n", "3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    TempDir dir;
    const fs::path recorder = write_recorder(dir);
    dir.write_file("LORAMENU.CMD", command_file({std::string("Record,") + c.field + ",1"}));
    TmuxSession session(with_comspec(dir, recorder.string()));
    const Screen golden = start_menu(session);
    session.send_keys("Enter");
    ASSERT_TRUE(wait_for_file(dir.path() / "ARGC.OUT"));
    ASSERT_TRUE(menu_back(session, golden));
    EXPECT_EQ(read_file(dir.path() / "ARGV.OUT"), c.argv);
    EXPECT_EQ(read_file(dir.path() / "ARGC.OUT"), c.argc);
  }
}

TEST(CommandsEndToEnd, ALineThatBeginsLikeAnOptionIsRunAsACommand) {
  TempDir dir;
  dir.write_file("LORAMENU.CMD",
                 command_file({"Minus,-x; touch MINUS.OUT,1", "Plus,+x; touch PLUS.OUT,1"}));
  TmuxSession session(program_using_sh(dir));
  const Screen golden = start_menu(session);
  session.send_keys("Enter");
  ASSERT_TRUE(wait_for_file(dir.path() / "MINUS.OUT"));
  ASSERT_TRUE(menu_back(session, golden));
  ASSERT_TRUE(move_to_slot(session, 1));
  session.send_keys("Enter");
  ASSERT_TRUE(wait_for_file(dir.path() / "PLUS.OUT"));
  ASSERT_TRUE(menu_back(session, golden));
  EXPECT_TRUE(leave(session));
}

TEST(CommandsEndToEnd, ALowerCaseComspecIsNotTheInterpreter) {
  TempDir dir;
  const fs::path recorder = write_recorder(dir);
  dir.write_file("LORAMENU.CMD", command_file({"Which,echo sh >RAN.OUT,1"}));
  SessionOptions options = program_using_sh(dir);
  options.environment.emplace_back("comspec", recorder.string());
  TmuxSession session(options);
  const Screen golden = start_menu(session);
  session.send_keys("Enter");
  ASSERT_TRUE(wait_for_file(dir.path() / "RAN.OUT"));
  ASSERT_TRUE(menu_back(session, golden));
  EXPECT_EQ(read_file(dir.path() / "RAN.OUT"), "sh\n");
  EXPECT_FALSE(fs::exists(dir.path() / "ARGC.OUT"));
}

TEST(CommandsEndToEnd, StartedWithADirectoryTheMenuReadsItAsDriveCAndCommandsRunThere) {
  // Started from one folder with another named: the folder it was started
  // from has a command file of its own, which must not be the one read.
  TempDir outer;
  const fs::path dir = outer.make_dir("collection");
  outer.write_file("LORAMENU.CMD", command_file({"Outside,touch OUTSIDE.OUT,1"}));
  outer.write_file(
      "collection/LORAMENU.CMD",
      command_file({"Where,pwd >WHERE.OUT; echo \"$PWD\" >>WHERE.OUT,1", "Note,DOCS\\NOTE.TXT,2"}));
  outer.write_file("collection/docs/note.txt", "inside the collection\r\n");
  SessionOptions options = program_in(outer, "", " collection");
  options.prefix = "unset COMSPEC;";
  TmuxSession session(options);
  const Screen golden = start_menu(session);
  ASSERT_EQ(golden.text_at(slot_row(0), 2, 5), "Where");

  session.send_keys("Enter");
  ASSERT_TRUE(wait_for_file(dir / "WHERE.OUT"));
  ASSERT_TRUE(menu_back(session, golden));
  const std::string where = fs::canonical(dir).string() + "\n";
  EXPECT_EQ(read_file(dir / "WHERE.OUT"), where + where);

  ASSERT_TRUE(move_to_slot(session, 1));
  session.send_keys("Enter");
  ASSERT_TRUE(session.wait_for_text(7, "inside the collection"));
  session.send_keys("q");
  ASSERT_TRUE(menu_back(session, golden));
  EXPECT_TRUE(leave(session));
  EXPECT_FALSE(fs::exists(outer.path() / "OUTSIDE.OUT"));
}

// Background of the whole screen while the error panel stands on the screen
// the command runner cleared: nothing but the red panel.
std::string panel_on_cleared_screen() {
  std::string picture;
  for (int r = 1; r <= 25; ++r) {
    const bool panel_row = r >= 7 && r <= 21;
    picture += "\n" + (panel_row ? std::string(19, 'k') + std::string(59, 'r') + "kk"
                                 : std::string(80, 'k'));
  }
  return picture;
}

TEST(CommandsEndToEnd, OneHundredTwentyFourCharactersRunOneMoreIsRefused) {
  std::string runs = "echo ran >RAN.OUT; : ";
  runs += std::string(124 - runs.size(), 'x');
  std::string refused = "echo ran >REFUSED.OUT; : ";
  refused += std::string(125 - refused.size(), 'x');
  ASSERT_EQ(runs.size(), 124u);
  ASSERT_EQ(refused.size(), 125u);

  TempDir dir;
  dir.write_file("LORAMENU.CMD",
                 command_file({"Longest," + runs + ",1", "Too long," + refused + ",1"}));
  TmuxSession session(program_using_sh(dir));
  const Screen golden = start_menu(session);

  session.send_keys("Enter");
  ASSERT_TRUE(wait_for_file(dir.path() / "RAN.OUT"));
  ASSERT_TRUE(menu_back(session, golden));

  ASSERT_TRUE(move_to_slot(session, 1));
  session.send_keys("Enter");
  ASSERT_TRUE(wait_for_error_panel(session, 5, 4030, interpreter_lines));
  // The screen was cleared for the command before the refusal: no banner,
  // no menu, no footer around the panel.
  const Screen panel = session.capture();
  EXPECT_TRUE(picture_matches(panel, 1, Layer::Background, panel_on_cleared_screen()));
  EXPECT_TRUE(rows_match(panel, 1, "\n\n\n\n\n\n"));
  EXPECT_FALSE(fs::exists(dir.path() / "REFUSED.OUT"));

  // The full restart paints everything again.
  session.send_keys("Enter");
  ASSERT_TRUE(menu_back(session, golden));
  EXPECT_FALSE(fs::exists(dir.path() / "REFUSED.OUT"));
  EXPECT_TRUE(leave(session));
}

TEST(CommandsEndToEnd, AMissingInterpreterGivesTheErrorPanelThenTheFullRestart) {
  TempDir dir;
  dir.write_file("LORAMENU.CMD", command_file({"Run,echo ran >RAN.OUT,1"}));
  TmuxSession session(with_comspec(dir, (dir.path() / "NO" / "COMMAND.COM").string()));
  const Screen golden = start_menu(session);
  const std::optional<pid_t> program = session.program_pid();
  ASSERT_TRUE(program);

  session.send_keys("Enter");
  ASSERT_TRUE(wait_for_error_panel(session, 5, 4030, interpreter_lines));
  EXPECT_TRUE(picture_matches(session.capture(), 1, Layer::Background, panel_on_cleared_screen()));
  // A start that failed leaves no second copy of the program behind.
  EXPECT_EQ(session.leftover_processes(), std::vector<pid_t>{*program});

  session.send_keys("Enter");
  ASSERT_TRUE(menu_back(session, golden));
  EXPECT_FALSE(fs::exists(dir.path() / "RAN.OUT"));
  EXPECT_TRUE(leave(session));
  EXPECT_EQ(session.stty_after(), session.stty_before());
}

TEST(CommandsEndToEnd, TheCommandGetsTheTerminalAsItWasAndTheMenuGetsRawModeBack) {
  TempDir dir;
  dir.write_file("LORAMENU.CMD", command_file({"Settings,stty -g >STTY.OUT,1"}));
  TmuxSession session(program_using_sh(dir));
  const Screen golden = start_menu(session);

  session.send_keys("Enter");
  ASSERT_TRUE(wait_for_file(dir.path() / "STTY.OUT"));
  ASSERT_TRUE(menu_back(session, golden));
  std::string seen = read_file(dir.path() / "STTY.OUT");
  while (!seen.empty() && seen.back() == '\n') seen.pop_back();
  EXPECT_EQ(seen, session.stty_before());

  // Raw again: typed letters are not echoed onto the menu, and the arrows
  // and RETURN (a CR, not turned into LF) work.
  session.send_literal("xyz");
  ASSERT_TRUE(move_to_slot(session, 1));
  session.send_keys("Up");
  ASSERT_TRUE(menu_back(session, golden));
  EXPECT_TRUE(leave(session));
  EXPECT_EQ(session.stty_after(), session.stty_before());
  EXPECT_EQ(session.tty_blocking_after(), true);
}

TEST(CommandsEndToEnd, ALineTypedToTheCommandReachesItWhole) {
  TempDir dir;
  // While HOLD exists the command waits before it reads.
  dir.write_file("LORAMENU.CMD",
                 command_file({"Read a line,while [ -e HOLD ]; do sleep 0.02; done; "
                               "head -n1 >>LINES.OUT,1"}));
  TmuxSession session(program_using_sh(dir));
  const Screen golden = start_menu(session);
  const fs::path hold = dir.path() / "HOLD";

  // Typed while the command reads, and typed before it reads: either way the
  // key reader must be out of the way once the command runs, each time anew.
  std::string expected;
  for (int i = 1; i <= 6; ++i) {
    const bool early = i % 2 == 0;
    SCOPED_TRACE("run " + std::to_string(i) + (early ? ", typed before the read" : ""));
    if (early) dir.write_file("HOLD", "");
    session.send_keys("Enter");
    ASSERT_TRUE(wait_for_process(session, early ? "sleep" : "head"));
    const std::string line = "hello " + std::to_string(i);
    session.send_literal(line);
    session.send_keys("Enter");
    if (early) fs::remove(hold);
    expected += line + "\n";
    ASSERT_TRUE(menu_back(session, golden));
    ASSERT_EQ(read_file(dir.path() / "LINES.OUT"), expected);
  }
}

TEST(CommandsEndToEnd, ACommandKilledByASignalOrFailingIsLikeOneThatSucceeds) {
  TempDir dir;
  dir.write_file("LORAMENU.CMD", command_file({"Killed,echo a >KILLED.OUT; kill -9 $$,1",
                                               "Fails,echo b >FAILED.OUT; exit 3,4"}));
  TmuxSession session(program_using_sh(dir));
  const Screen golden = start_menu(session);

  session.send_keys("Enter");
  ASSERT_TRUE(wait_for_file(dir.path() / "KILLED.OUT"));
  ASSERT_TRUE(menu_back(session, golden));

  ASSERT_TRUE(move_to_slot(session, 1));
  session.send_keys("Enter");
  ASSERT_TRUE(wait_for_file(dir.path() / "FAILED.OUT"));
  ASSERT_TRUE(menu_back(session, golden));
  EXPECT_TRUE(leave(session));
}

TEST(CommandsEndToEnd, KeysTypedWhileTheCommandRunsWaitForTheMenu) {
  TempDir dir;
  // The command waits for the test's word to go on, so the keys are typed
  // while it runs, and notes each run.
  dir.write_file("LORAMENU.CMD",
                 command_file({"Wait,echo run >>RUNS.OUT; while [ ! -e GO ]; do sleep 0.02; "
                               "done; rm GO,1"}));
  SessionOptions options = program_using_sh(dir);
  // With the terminal's usual CR to LF translation a RETURN typed to a
  // command arrives as a line feed, which the menu ignores like any other
  // key; without it, the RETURN is a RETURN.
  options.prefix += " stty -icrnl;";
  TmuxSession session(options);
  const Screen golden = start_menu(session);
  const fs::path runs = dir.path() / "RUNS.OUT";

  session.send_keys("Enter");
  ASSERT_TRUE(eventually([&] { return read_file(runs) == "run\n"; }, "the first run"));
  ASSERT_TRUE(wait_for_process(session, "sleep"));
  session.send_literal("abc");
  session.send_keys("Enter");
  dir.write_file("GO", "");
  // The letters are ignored by the menu, the RETURN runs slot 0 again.
  ASSERT_TRUE(eventually([&] { return read_file(runs) == "run\nrun\n"; }, "the second run"));
  dir.write_file("GO", "");
  ASSERT_TRUE(menu_back(session, golden));
  EXPECT_EQ(read_file(runs), "run\nrun\n");
}

// No arrow is trapped while a command owns the keyboard: an arrow typed
// then and left unread is an ordinary key when the menu reads it, which
// the menu ignores. It must not move the highlight once the menu is back.
TEST(CommandsEndToEnd, AnArrowTypedWhileTheCommandRunsDoesNotMoveTheHighlight) {
  for (const char* arrow : {"Down", "Up"}) {
    SCOPED_TRACE(arrow);
    TempDir dir;
    dir.write_file("LORAMENU.CMD", command_file({"Wait,sleep 1,1", "Second,true,1"}));
    TmuxSession session(program_using_sh(dir));
    const Screen golden = start_menu(session);
    const std::optional<pid_t> program = session.program_pid();
    ASSERT_TRUE(program);

    session.send_keys("Enter");
    ASSERT_TRUE(wait_for_process(session, "sleep"));
    session.send_keys(arrow);
    ASSERT_TRUE(menu_back(session, golden));
    // Settled: everything typed has been read, and the highlight is where
    // the menu put it.
    ASSERT_TRUE(wait_until_waiting(*program));
    EXPECT_TRUE(highlighted(session.capture(), 0)) << session.capture().dump();
    // And the keys typed now move it as usual.
    session.send_keys("Down");
    ASSERT_TRUE(session.wait_until([](const Screen& s) { return highlighted(s, 1); }, "slot 1"));
    session.send_keys("Up");
    ASSERT_TRUE(menu_back(session, golden));
    EXPECT_TRUE(leave(session));
  }
}

TEST(CommandsEndToEnd, TheInterruptAndQuitKeysEndTheCommandNotTheMenu) {
  for (const char* key : {"C-c", "C-\\"}) {
    SCOPED_TRACE(key);
    TempDir dir;
    dir.write_file("LORAMENU.CMD", command_file({"Sleep,sleep 30,1"}));
    SessionOptions options = program_using_sh(dir);
    options.prefix += " ulimit -c 0;";
    TmuxSession session(options);
    const Screen golden = start_menu(session);
    const std::optional<pid_t> program = session.program_pid();
    ASSERT_TRUE(program);

    session.send_keys("Enter");
    ASSERT_TRUE(wait_for_process(session, "sleep"));
    session.send_keys(key);
    ASSERT_TRUE(menu_back(session, golden));
    EXPECT_EQ(session.program_pid(), program);
    EXPECT_EQ(session.leftover_processes(), std::vector<pid_t>{*program});
    EXPECT_TRUE(leave(session));
  }
}

// A mask line of /proc/PID/status as a number.
std::uint64_t status_mask(const std::string& status, const std::string& name) {
  const std::size_t at = status.find("\n" + name + ":\t");
  if (at == std::string::npos) return ~std::uint64_t{0};
  return std::stoull(status.substr(at + name.size() + 3, 16), nullptr, 16);
}

std::uint64_t signal_bit(int signo) { return std::uint64_t{1} << (signo - 1); }

// What each descriptor of a process is open on, a line each.
std::string descriptors(const std::string& proc) {
  std::string lines;
  std::error_code gone;
  for (const fs::directory_entry& entry : fs::directory_iterator(proc + "/fd", gone))
    lines += entry.path().filename().string() + " -> " +
             fs::read_symlink(entry.path(), gone).string() + "\n";
  return lines;
}

TEST(CommandsEndToEnd, TheCommandStartsWithCleanSignalsAndOnlyTheStandardDescriptors) {
  TempDir dir;
  // The interpreter replaces itself with sleep, which keeps nothing open of
  // its own: once it sleeps, what it holds is what the program handed on.
  dir.write_file("LORAMENU.CMD", command_file({"Inspect,exec sleep 30,1"}));
  TmuxSession session(program_using_sh(dir));
  const Screen golden = start_menu(session);
  session.send_keys("Enter");
  ASSERT_TRUE(wait_for_process(session, "sleep"));
  const pid_t child = processes_named(session, "sleep").front();
  const std::string proc = "/proc/" + std::to_string(child);

  // Starting, sleep opens and closes its libraries and locale files one by
  // one, so the listing is read until that is over; a descriptor handed on
  // stays for its whole life.
  std::vector<std::string> fds;
  const auto only_standard = [&] {
    fds.clear();
    std::error_code gone;
    for (const fs::directory_entry& entry : fs::directory_iterator(proc + "/fd", gone))
      fds.push_back(entry.path().filename().string());
    std::sort(fds.begin(), fds.end());
    return fds == std::vector<std::string>{"0", "1", "2"};
  };
  EXPECT_TRUE(eventually(only_standard, "the command to hold descriptors 0, 1 and 2 alone"))
      << descriptors(proc);

  // No signal blocked and none ignored, the interrupt and quit keys among
  // them, although the program ignores both while it waits. glibc's
  // posix_spawn leaves its two internal signals ignored in every child it
  // starts (system(3)'s too); no program may use them.
  const std::string status = read_file(proc + "/status");
  EXPECT_EQ(status_mask(status, "SigBlk"), 0u) << status;
  const std::uint64_t ignored = status_mask(status, "SigIgn");
  EXPECT_EQ(ignored & (signal_bit(SIGINT) | signal_bit(SIGQUIT)), 0u) << status;
  EXPECT_EQ(ignored & ~(signal_bit(32) | signal_bit(33)), 0u) << status;

  kill(child, SIGTERM);
  ASSERT_TRUE(menu_back(session, golden));
}

TEST(CommandsEndToEnd, ModesACommandLeavesBehindLeaveNoTrace) {
  if (access("/usr/bin/perl", X_OK) != 0) GTEST_SKIP() << "needs perl to set O_NONBLOCK";
  TempDir dir;
  // Alternate screen, cursor keys and keypad in application mode, mouse
  // reporting, the line-drawing set; no echo; a non-blocking terminal.
  dir.write_file("ODD.SH",
                 "printf '\\033[?1049h\\033[?1h\\033=\\033[?1000h\\033(0'\n"
                 "stty -echo || exit\n"
                 "perl -e 'use Fcntl; fcntl(STDIN, F_SETFL, O_NONBLOCK) or die' || exit\n"
                 "echo done >ODD.OUT\n");
  dir.write_file("LORAMENU.CMD", command_file({"Odd modes,sh ODD.SH,1"}));
  TmuxSession session(program_using_sh(dir));
  const Screen golden = start_menu(session);

  session.send_keys("Enter");
  ASSERT_TRUE(wait_for_file(dir.path() / "ODD.OUT"));
  ASSERT_TRUE(menu_back(session, golden));
  const ModeFlags modes = session.mode_flags();
  EXPECT_FALSE(modes.alternate) << modes.raw;
  EXPECT_FALSE(modes.keypad_cursor) << modes.raw;
  EXPECT_FALSE(modes.keypad) << modes.raw;
  EXPECT_FALSE(modes.mouse_any) << modes.raw;

  ASSERT_TRUE(move_to_slot(session, 2));
  session.send_keys("Up");
  ASSERT_TRUE(session.wait_until([](const Screen& s) { return highlighted(s, 1); }, "slot 1"));
  session.send_keys("Up");
  ASSERT_TRUE(menu_back(session, golden));
  EXPECT_TRUE(leave(session));
  EXPECT_EQ(session.stty_after(), session.stty_before());
  EXPECT_EQ(session.tty_blocking_after(), true);
  EXPECT_TRUE(session.modes_restored());
}

}  // namespace
}  // namespace loramenu::testing
