// Every way the real program can be made to leave, or to let go of the
// terminal for a while: the ending signals in each state it can be in, a
// stop and continue from job control, resizes, the terminal going away and
// caught crashes. Each must give the terminal back as it was found, leave no
// process behind and cost no CPU while nothing happens.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest-spi.h>

#include "e2e/menu_screen_checks.hpp"
#include "e2e/probes.hpp"
#include "e2e/tmux_driver.hpp"
#include "support/libvterm_terminal.hpp"

namespace loramenu::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Slot 0 pages a long document, slot 1 runs a command that waits, slot 2
// one that ends at once.
struct Collection {
  // The members that use this directory must not outlive it, so Running declares its Collection
  // ahead of its session.
  TempDir dir;
  Collection() {
    // Row order fixes the slot numbers the tests steer by: one Down from slot 0 selects the sleep,
    // two select the command that ends at once.
    dir.write_file("LORAMENU.CMD",
                   crlf("Long document,LONG.TXT,2\nWait,sleep 30,1\nQuick,true,1\n"));
    std::string text;
    for (int i = 1; i <= 40; ++i) {
      char line[40];
      std::snprintf(line, sizeof line, "LINE %02d of the long document\n", i);
      text += line;
    }
    dir.write_file("LONG.TXT", crlf(text));
  }
};

SessionOptions collection_session(const Collection& collection, int cols = 80, int rows = 25,
                                  bool record_output = false, bool job_control = false) {
  SessionOptions options;
  options.record_output = record_output;
  options.job_control = job_control;
  options.command = shell_quote(LORAMENU_BINARY);
  options.working_dir = collection.dir.path();
  // A signal that dumps core must not leave a core file in the collection.
  options.prefix = "ulimit -c 0;";
  options.cols = cols;
  options.rows = rows;
  return options;
}

// The row count is tested first, so the cell at row 25 is not looked up on a shorter screen. Slot
// 0 must be the highlighted one: the program comes back to it after a command or the about panel,
// which makes this the test for having returned as well as for having started.
bool menu_ready(const Screen& s) {
  return s.rows() >= 25 && s.at(25, 80).bg == 0 && highlighted(s, 0) && !s.cursor_visible &&
         s.row_text(10).find("Long document") != std::string::npos;
}

enum class State { Menu, Viewer, About, Command };

// The result becomes part of the parameterised test names, where GoogleTest takes only letters,
// digits and underscores, and no two may be equal within a suite.
const char* name_of(State state) {
  switch (state) {
    case State::Menu: return "Menu";
    case State::Viewer: return "ViewerPage2";
    case State::About: return "AboutPrompt";
    case State::Command: return "WhileACommandRuns";
  }
  // Reached only by a value that is none of the enumerators. With no default above, a compiler can
  // warn when a new state is missing from the switch.
  return "?";
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of State.
void PrintTo(State state, std::ostream* os) { *os << name_of(state); }

// A running program, brought into one of its states.
struct Running {
  // Must come before session: members are built in the order declared, and the session's options
  // are made from the collection's path. Destruction runs the other way, so the session goes
  // first.
  Collection collection;
  TmuxSession session;
  // Stays -1 until reach() has found the program. kill() with -1 signals every process the user
  // may signal, so a test must assert reach() before it sends anything.
  pid_t pid = -1;
  // Stays -1 in the other states, hence the child > 0 tests before it is used.
  pid_t child = -1;  // the command's process, in State::Command

  explicit Running(int cols = 80, int rows = 25, bool record_output = false,
                   bool job_control = false)
      : session(collection_session(collection, cols, rows, record_output, job_control)) {}

  ::testing::AssertionResult reach(State state) {
    // Each route below counts its keys from slot 0, so reach() can be called again on the same
    // session as soon as the program is back on that menu.
    if (auto shown = session.wait_until(menu_ready, "the menu on slot 0"); !shown) return shown;
    const std::optional<pid_t> found = session.program_pid();
    if (!found) return ::testing::AssertionFailure() << "no program process";
    pid = *found;
    switch (state) {
      case State::Menu: break;
      case State::Viewer:
        session.send_keys("Enter");
        // The first line and the prompt are both waited for, so the key that follows is not sent
        // into a page that is only half drawn.
        if (auto r = session.wait_for_text(7, "LINE 01"); !r) return r;
        if (auto r = session.wait_for_text(23, "Hit C to continue"); !r) return r;
        session.send_keys("c");
        // The new first line has to be seen before the prompt is looked for, as the prompt on row
        // 23 could still be the one from the page before.
        if (auto r = session.wait_for_text(7, "LINE 17"); !r) return r;
        if (auto r = session.wait_for_text(23, "Hit C to continue"); !r) return r;
        break;
      case State::About:
        // Up from slot 0 wraps round to slot 7, the about entry.
        session.send_keys("Up");
        if (auto r =
                session.wait_until([](const Screen& s) { return highlighted(s, 7); }, "slot 7");
            !r)
          return r;
        session.send_keys("Enter");
        // The visible cursor is part of the condition because the menu hides it; the text alone
        // could be there before the prompt is ready.
        if (auto r = session.wait_until(
                [](const Screen& s) {
                  return s.row_text(21).find("Hit RETURN to continue") != std::string::npos &&
                         s.cursor_visible;
                },
                "the about panel's prompt");
            !r)
          return r;
        break;
      case State::Command: {
        session.send_keys("Down");
        if (auto r =
                session.wait_until([](const Screen& s) { return highlighted(s, 1); }, "slot 1");
            !r)
          return r;
        session.send_keys("Enter");
        const auto deadline = Clock::now() + default_timeout;
        // sh runs a lone command in its own place, or as its child.
        while (Clock::now() < deadline) {
          // Both places are searched afresh on each pass, since a process seen as sh in one pass
          // may have turned into sleep by the next.
          std::vector<pid_t> sleeping = children_named(pid, "sleep");
          for (pid_t sh : children_named(pid, "sh")) {
            const std::vector<pid_t> more = children_named(sh, "sleep");
            sleeping.insert(sleeping.end(), more.begin(), more.end());
          }
          if (!sleeping.empty()) {
            child = sleeping.front();
            // The other states end in wait_until_waiting(); here the running sleep is itself the
            // sign that the state is reached.
            return ::testing::AssertionSuccess();
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return ::testing::AssertionFailure() << "the command never started";
      }
    }
    // The expected text can be on the screen a moment before the program is idle again, so the
    // state counts as reached only after this wait.
    return wait_until_waiting(pid);
  }

  // The bundle every way out must leave behind.
  void expect_restored() {
    // Called once wait_exit() has returned, since it compares what the finished program left with
    // what it was given. These are EXPECTs, so one failed check does not hide the others.
    EXPECT_EQ(session.stty_after(), session.stty_before()) << "terminal settings";
    EXPECT_EQ(session.tty_blocking_after(), true);
    EXPECT_TRUE(session.modes_restored());
    EXPECT_TRUE(session.wait_no_leftovers());
  }
};

// Every cell as a person sees it, and the cursor: what "the same screen"
// means.
::testing::AssertionResult same_screen(const Screen& a, const Screen& b) {
  // Comparing sizes first lets the loops use a's bounds for both screens. It also makes a capture
  // taken halfway through a resize a plain mismatch, which wait_until() can try again.
  if (a.cols() != b.cols() || a.rows() != b.rows())
    return ::testing::AssertionFailure() << "sizes differ";
  for (int r = 1; r <= a.rows(); ++r)
    for (int c = 1; c <= a.cols(); ++c) {
      if (!same_cell(a.at(r, c), b.at(r, c)))
        return ::testing::AssertionFailure()
               << "row " << r << " column " << c << " differs\nexpected:\n"
               << a.dump() << "actual:\n"
               << b.dump();
    }
  // Where a hidden cursor stands does not matter, so its position counts only when it is visible.
  // Looking at a alone is enough there, because the first test has already found both visibilities
  // equal.
  if (a.cursor_visible != b.cursor_visible ||
      (a.cursor_visible && (a.cursor_row != b.cursor_row || a.cursor_col != b.cursor_col)))
    return ::testing::AssertionFailure() << "the cursor differs\nexpected:\n"
                                         << a.dump() << "actual:\n"
                                         << b.dump();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult exits_within(TmuxSession& session, Timeout limit) {
  // Only puts a limit on the time; the callers read the status from wait_exit() afterwards.
  // Polling every 10 ms means the limit can be overrun by about one step.
  const auto start = Clock::now();
  while (!session.exited()) {
    if (Clock::now() - start > limit)
      return ::testing::AssertionFailure() << "still running " << limit.count() << " ms later";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------
// Ending signals

struct Ending {
  int signo;
  State state;
};

// Gives the short form without SIG, such as "TERM Menu", for failure messages.
void PrintTo(const Ending& e, std::ostream* os) {
  *os << sigabbrev_np(e.signo) << " " << name_of(e.state);
}

class EndingSignal : public ::testing::TestWithParam<Ending> {};

TEST_P(EndingSignal, EndsByItWithTheTerminalGivenBack) {
  const Ending c = GetParam();
  Running run;
  ASSERT_TRUE(run.reach(c.state));
  const pid_t child = run.child;

  // Goes to the program's pid alone and not to a process group, so this call does not itself reach
  // a running command.
  ASSERT_EQ(kill(run.pid, c.signo), 0);
  EXPECT_TRUE(exits_within(run.session, Timeout{1000}));
  // A shell reports a command killed by signal n as 128 + n: SIGTERM is 15, so 143 is expected
  // here.
  EXPECT_EQ(run.session.wait_exit(), 128 + c.signo);
  // The command got the signal too and is gone with the program.
  if (child > 0) {
    EXPECT_FALSE(alive(child)) << "the command outlived the program";
  }
  run.expect_restored();
}

// SIGQUIT is not paired with State::Command, because the program ignores it while a command runs;
// the test after this one covers that case.
INSTANTIATE_TEST_SUITE_P(
    WaysOut, EndingSignal,
    ::testing::Values(Ending{SIGTERM, State::Menu}, Ending{SIGTERM, State::Viewer},
                      Ending{SIGTERM, State::About}, Ending{SIGTERM, State::Command},
                      Ending{SIGHUP, State::Menu}, Ending{SIGHUP, State::Viewer},
                      Ending{SIGHUP, State::About}, Ending{SIGHUP, State::Command},
                      Ending{SIGQUIT, State::Menu}, Ending{SIGQUIT, State::Viewer},
                      Ending{SIGQUIT, State::About},
                      // Other signals whose default would leave the terminal raw.
                      Ending{SIGUSR1, State::Menu}, Ending{SIGUSR2, State::Viewer},
                      Ending{SIGALRM, State::About}, Ending{SIGUSR1, State::Command}),
    [](const ::testing::TestParamInfo<Ending>& p) {
      return std::string(sigabbrev_np(p.param.signo)) + "_" + name_of(p.param.state);
    });

// The quit key's signal belongs to the command while one runs, as with a
// shell's foreground job: the program lets it pass and stays, the command
// runs on, and nothing of it is left to end the program once the menu is
// back. At the menu it ends the program.
TEST(WaysOut, QuitWhileACommandRunsIsTheCommands) {
  Running run;
  ASSERT_TRUE(run.reach(State::Command));
  const std::uint64_t ignored = status_number(run.pid, "SigIgn").value_or(0);
  EXPECT_TRUE(ignored & (1u << (SIGQUIT - 1))) << std::hex << ignored;
  EXPECT_TRUE(ignored & (1u << (SIGINT - 1))) << std::hex << ignored;
  // The command is not made to ignore them.
  const std::uint64_t child_ignored = status_number(run.child, "SigIgn").value_or(~0ull);
  EXPECT_FALSE(child_ignored & ((1u << (SIGQUIT - 1)) | (1u << (SIGINT - 1))))
      << std::hex << child_ignored;

  ASSERT_EQ(kill(run.pid, SIGQUIT), 0);
  // Seen, and dropped: the program waits on, and so does its command.
  ASSERT_TRUE(wait_until_waiting(run.pid));
  EXPECT_TRUE(alive(run.child));
  ASSERT_EQ(kill(run.child, SIGKILL), 0);
  ASSERT_TRUE(run.session.wait_until(menu_ready, "the menu after the command"));
  ASSERT_TRUE(wait_until_waiting(run.pid));
  EXPECT_FALSE(run.session.exited());

  ASSERT_EQ(kill(run.pid, SIGQUIT), 0);
  EXPECT_EQ(run.session.wait_exit(), 128 + SIGQUIT);
  run.expect_restored();
}

// The keyboard's own signals while a command runs are the command's: Ctrl+C
// ends it (and what it started), Ctrl+Z under a shell with job control
// stops it with the program, and the program, continued by the shell's fg,
// continues it.
TEST(WaysOut, KeyboardSignalsWhileACommandRunsGoToTheCommand) {
  Running run(80, 25, false, true);
  ASSERT_TRUE(run.reach(State::Command));
  run.session.send_keys("C-c");
  ASSERT_TRUE(run.session.wait_until(menu_ready, "the menu after Ctrl+C"));
  EXPECT_FALSE(alive(run.child));
  EXPECT_EQ(run.session.program_pid(), run.pid) << "the program itself was interrupted";

  ASSERT_TRUE(run.reach(State::Command));
  run.session.send_keys("C-z");
  ASSERT_TRUE(wait_for_state(run.child, 'T'));
  ASSERT_TRUE(wait_for_state(run.pid, 'T'));
  ASSERT_TRUE(run.session.continue_job());
  ASSERT_TRUE(wait_for_state(run.child, 'S'));
  run.session.send_keys("C-c");
  ASSERT_TRUE(run.session.wait_until(menu_ready, "the menu after the stop"));
  EXPECT_EQ(run.session.program_pid(), run.pid);

  ASSERT_EQ(kill(run.pid, SIGTERM), 0);
  EXPECT_EQ(run.session.wait_exit(), 128 + SIGTERM);
  run.expect_restored();
}

// ---------------------------------------------------------------------------
// Crashes that can be caught

class CaughtCrash : public ::testing::TestWithParam<Ending> {};

TEST_P(CaughtCrash, RestoresTheTerminalBeforeDying) {
  const Ending c = GetParam();
  Running run(80, 25, true);
  ASSERT_TRUE(run.reach(c.state));
  ASSERT_EQ(kill(run.pid, c.signo), 0);
  EXPECT_TRUE(exits_within(run.session, Timeout{1000}));
  EXPECT_EQ(run.session.wait_exit(), 128 + c.signo);
  run.expect_restored();
  // The last sequence: colours reset, the ASCII set chosen (a crash may
  // come in the middle of a 7-bit frame's lines), the cursor shown as the
  // terminal shapes it; after it only the shell's word on the signal.
  const std::string restore = "\x1b[0m\x1b(B\x0f\x1b[0 q\x1b[?25h";
  const std::string out = run.session.output_bytes();
  const std::size_t at = out.rfind(restore);
  ASSERT_NE(at, std::string::npos)
      << readable_bytes(out.substr(out.size() - std::min<std::size_t>(out.size(), 60)));
  EXPECT_EQ(out.find('\x1b', at + restore.size()), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, CaughtCrash,
    ::testing::Values(Ending{SIGSEGV, State::Menu}, Ending{SIGSEGV, State::Viewer},
                      Ending{SIGABRT, State::Menu}, Ending{SIGABRT, State::About}),
    [](const ::testing::TestParamInfo<Ending>& p) {
      return std::string(sigabbrev_np(p.param.signo)) + "_" + name_of(p.param.state);
    });

// A command that shifts the second character set in (the line-drawing one)
// and is cut short by a hang-up or a crash of the program: the terminal
// gets its first set back with everything else, or the next shell draws
// line graphics.
class SecondSetShiftedIn : public ::testing::TestWithParam<int> {};

TEST_P(SecondSetShiftedIn, TheFirstSetComesBack) {
  const int signo = GetParam();
  TempDir dir;
  dir.write_file("LORAMENU.CMD", crlf("Shift,printf '\\033)0\\016'; exec sleep 30,1\n"));
  SessionOptions options;
  options.record_output = true;
  options.command = shell_quote(LORAMENU_BINARY);
  options.working_dir = dir.path();
  options.prefix = "ulimit -c 0;";
  TmuxSession session(options);
  ASSERT_TRUE(session.wait_for_text(10, "Shift"));
  const std::optional<pid_t> pid = session.program_pid();
  ASSERT_TRUE(pid);
  ASSERT_TRUE(wait_until_waiting(*pid));
  session.send_keys("Enter");
  const auto deadline = Clock::now() + default_timeout;
  while (children_named(*pid, "sleep").empty() && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(children_named(*pid, "sleep").empty()) << "the command never started";

  ASSERT_EQ(kill(*pid, signo), 0);
  EXPECT_EQ(session.wait_exit(), 128 + signo);
  const std::string out = session.output_bytes();
  const std::size_t shifted = out.rfind('\x0e');
  ASSERT_NE(shifted, std::string::npos) << "the command's shift never came";
  const std::string after = out.substr(shifted);
  EXPECT_NE(after.find('\x0f'), std::string::npos) << readable_bytes(after);
  EXPECT_NE(after.find("\x1b(B"), std::string::npos) << readable_bytes(after);
  EXPECT_TRUE(session.wait_no_leftovers());
}

INSTANTIATE_TEST_SUITE_P(WaysOut, SecondSetShiftedIn, ::testing::Values(SIGHUP, SIGSEGV),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return std::string(sigabbrev_np(p.param));
                         });

// ---------------------------------------------------------------------------
// Stopped from outside, then continued

std::string pane_tty(TmuxSession& session) {
  // tmux ends its answer with a newline, which would make the path useless for open() and stty, so
  // trailing newlines and spaces are cut.
  std::string tty = session.tmux({"display-message", "-p", "-t", "e2e", "#{pane_tty}"});
  while (!tty.empty() && (tty.back() == '\n' || tty.back() == ' ')) tty.pop_back();
  return tty;
}

// Uses the -g form, one line holding all the settings, so two states can be compared as strings.
// Error output is merged in, so a failed stty shows its reason in the mismatch.
std::string stty_of(const std::string& tty) {
  std::string text;
  if (FILE* pipe = popen(("stty -g -F " + shell_quote(tty) + " 2>&1").c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    pclose(pipe);
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

class JobControl : public ::testing::TestWithParam<State> {};

TEST_P(JobControl, StopGivesTheTerminalBackAndContinueRepaints) {
  Running run(80, 25, false, true);
  ASSERT_TRUE(run.reach(GetParam()));
  const Screen before = run.session.capture();

  ASSERT_EQ(kill(run.pid, SIGTSTP), 0);
  ASSERT_TRUE(wait_for_state(run.pid, 'T'));
  // While it is stopped the terminal is the shell's again.
  const std::string tty = pane_tty(run.session);
  EXPECT_EQ(stty_of(tty), run.session.stty_before());
  EXPECT_TRUE(run.session.modes_restored());

  // Something else draws meanwhile; the program must paint it all again.
  {
    const int fd = open(tty.c_str(), O_WRONLY | O_NOCTTY);
    ASSERT_GE(fd, 0);
    const std::string scribble = "\x1b[2J\x1b[12;30HSCRIBBLED";
    ASSERT_EQ(write(fd, scribble.data(), scribble.size()), static_cast<ssize_t>(scribble.size()));
    close(fd);
  }
  ASSERT_TRUE(run.session.wait_for_text(12, "SCRIBBLED"));

  ASSERT_TRUE(run.session.continue_job());
  ASSERT_TRUE(run.session.wait_until([&](const Screen& s) { return same_screen(before, s); },
                                     "the screen as it was before the stop"));
  EXPECT_TRUE(same_screen(before, run.session.capture()));
  EXPECT_NE(stty_of(tty), run.session.stty_before()) << "raw mode not taken back";

  // And the keys work.
  switch (GetParam()) {
    case State::Menu:
      run.session.send_keys("Down");
      EXPECT_TRUE(run.session.wait_until([](const Screen& s) { return highlighted(s, 1); },
                                         "slot 1 after Down"));
      break;
    case State::Viewer:
      run.session.send_keys("c");
      EXPECT_TRUE(run.session.wait_for_text(7, "LINE 33"));
      break;
    default:
      run.session.send_keys("Enter");
      EXPECT_TRUE(run.session.wait_until(menu_ready, "the menu after the about panel"));
      break;
  }
  ASSERT_EQ(kill(run.pid, SIGTERM), 0);
  EXPECT_EQ(run.session.wait_exit(), 128 + SIGTERM);
  run.expect_restored();
}

// Started with stops ignored, or from a parent that does no job control
// (the wrapper runs the program in its own process group, as a script
// does): no one would continue a stop, so a stop request changes nothing.
TEST(WaysOut, AStopNoOneWouldUndoChangesNothing) {
  for (const char* prefix : {" trap '' TSTP;", ""}) {
    SCOPED_TRACE(prefix);
    Collection collection;
    SessionOptions options = collection_session(collection);
    options.prefix += prefix;
    TmuxSession kept(options);
    ASSERT_TRUE(kept.wait_until(menu_ready, "the menu on slot 0"));
    const std::optional<pid_t> pid = kept.program_pid();
    ASSERT_TRUE(pid);
    ASSERT_TRUE(wait_until_waiting(*pid));
    ASSERT_EQ(kill(*pid, SIGTSTP), 0);
    kept.send_keys("Down");
    EXPECT_TRUE(
        kept.wait_until([](const Screen& s) { return highlighted(s, 1); }, "slot 1 after Down"));
    EXPECT_EQ(process_state(*pid)->state, 'S');
    ASSERT_EQ(kill(*pid, SIGTERM), 0);
    EXPECT_EQ(kept.wait_exit(), 128 + SIGTERM);
  }
}

INSTANTIATE_TEST_SUITE_P(WaysOut, JobControl,
                         ::testing::Values(State::Menu, State::Viewer, State::About),
                         [](const ::testing::TestParamInfo<State>& p) {
                           return std::string(name_of(p.param));
                         });

// ---------------------------------------------------------------------------
// Resizes

constexpr const char* notice = "LORAMENU needs at least 80 x 24";

// Row 1 is searched rather than compared whole, since the notice goes on to name the current size,
// which the tests check separately. Any character but a space on a later row counts as a remnant
// of the old screen.
bool shows_only_the_notice(const Screen& s) {
  if (s.row_text(1).find(notice) == std::string::npos) return false;
  for (int r = 2; r <= s.rows(); ++r)
    if (s.row_text(r).find_first_not_of(' ') != std::string::npos) return false;
  return true;
}

class Resize : public ::testing::TestWithParam<State> {};

TEST_P(Resize, TooSmallShowsTheNoticeAndBackGivesTheSameScreen) {
  Running run;
  ASSERT_TRUE(run.reach(GetParam()));
  const Screen before = run.session.capture();

  run.session.resize(60, 20);
  ASSERT_TRUE(run.session.wait_until(shows_only_the_notice, "the one-line notice"));
  EXPECT_NE(run.session.capture().row_text(1).find("this one is 60 x 20"), std::string::npos);

  run.session.resize(80, 25);
  ASSERT_TRUE(run.session.wait_until([&](const Screen& s) { return same_screen(before, s); },
                                     "the screen as it was"));

  // A storm of resizes in one go settles on the same screen.
  std::vector<std::string> storm;
  // Mixes sizes that are too small in one or both directions with ones that fit, so the program
  // keeps switching between the notice and the full screen.
  const int sizes[][2] = {{60, 20}, {100, 30}, {1, 1}, {80, 24}, {132, 43}, {79, 25}};
  for (int i = 0; i < 100; ++i) {
    const int* size = sizes[i % 6];
    // The ";" argument separates tmux commands, so all the resizes travel in a single call instead
    // of one process each.
    storm.insert(storm.end(), {"resize-window", "-t", "e2e", "-x", std::to_string(size[0]), "-y",
                               std::to_string(size[1]), ";"});
  }
  // The loop ends at i = 99, and 99 % 6 is 3, so its last size is 80 x 24. This final step is thus
  // a real change, and it returns to the size at which the reference screen was captured.
  storm.insert(storm.end(), {"resize-window", "-t", "e2e", "-x", "80", "-y", "25"});
  run.session.tmux(storm);
  // Taken after tmux has returned, so the one-second limit does not include the time spent handing
  // over the commands.
  const auto settled_from = Clock::now();
  ASSERT_TRUE(run.session.wait_until([&](const Screen& s) { return same_screen(before, s); },
                                     "the screen after the storm"));
  const auto settle =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - settled_from);
  EXPECT_LT(settle.count(), 1000) << "settling took " << settle.count() << " ms";

  ASSERT_EQ(kill(run.pid, SIGTERM), 0);
  EXPECT_EQ(run.session.wait_exit(), 128 + SIGTERM);
  run.expect_restored();
}

INSTANTIATE_TEST_SUITE_P(WaysOut, Resize,
                         ::testing::Values(State::Menu, State::Viewer, State::About),
                         [](const ::testing::TestParamInfo<State>& p) {
                           return std::string(name_of(p.param));
                         });

TEST(WaysOut, StartedTooSmallShowsTheNoticeUntilTheTerminalGrows) {
  // One row below the minimum of 24. The menu cannot appear yet, so reach() is left until after
  // the resize.
  Running run(80, 23);
  ASSERT_TRUE(run.session.wait_until(shows_only_the_notice, "the one-line notice"));
  EXPECT_NE(run.session.capture().row_text(1).find("this one is 80 x 23"), std::string::npos);
  run.session.resize(80, 25);
  ASSERT_TRUE(run.reach(State::Menu));
  run.session.send_keys("Down");
  EXPECT_TRUE(run.session.wait_until([](const Screen& s) { return highlighted(s, 1); },
                                     "slot 1 after Down"));
  ASSERT_EQ(kill(run.pid, SIGTERM), 0);
  EXPECT_EQ(run.session.wait_exit(), 128 + SIGTERM);
  run.expect_restored();
}

// A terminal that reports no size at all is taken to fit.
TEST(WaysOut, ATerminalOfNoSizeIsTakenToFit) {
  Collection collection;
  SessionOptions options = collection_session(collection);
  // Changes only the size the terminal reports; the pane keeps its 80 x 25, so the menu can still
  // be checked in full. Compared plainly with the minimum, 0 x 0 would count as too small and
  // bring up the notice.
  options.prefix += " stty rows 0 cols 0;";
  TmuxSession session(options);
  ASSERT_TRUE(session.wait_until(menu_ready, "the menu on slot 0"));
  session.send_keys("Down");
  EXPECT_TRUE(
      session.wait_until([](const Screen& s) { return highlighted(s, 1); }, "slot 1 after Down"));
  const std::optional<pid_t> pid = session.program_pid();
  ASSERT_TRUE(pid);
  ASSERT_EQ(kill(*pid, SIGTERM), 0);
  EXPECT_EQ(session.wait_exit(), 128 + SIGTERM);
}

// ---------------------------------------------------------------------------
// The terminal goes away

class TerminalGone : public ::testing::TestWithParam<State> {};

TEST_P(TerminalGone, NothingIsLeftAndNothingSpins) {
  Running run;
  ASSERT_TRUE(run.reach(GetParam()));
  const pid_t program = run.pid, child = run.child;
  const long ticks_before = process_state(program)->cpu_ticks;

  run.session.tmux({"kill-pane", "-t", "e2e"});
  // Holds the last reading taken while the process existed. Starting from ticks_before makes the
  // difference 0 if the program goes before the first reading.
  long ticks = ticks_before;
  const auto start = Clock::now();
  while ((alive(program) || (child > 0 && alive(child))) &&
         Clock::now() - start < std::chrono::milliseconds(2000)) {
    if (const auto now = process_state(program)) ticks = now->cpu_ticks;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(alive(program)) << "the program outlived its terminal by 2 s";
  if (child > 0) {
    EXPECT_FALSE(alive(child)) << "the command outlived the terminal by 2 s";
  }
  // At the usual 100 ticks a second, 20 ticks are 0.2 s; a program spinning through the whole 2 s
  // would use about 200.
  EXPECT_LT(ticks - ticks_before, 20) << "CPU ticks used after the terminal went away";
  // The rest of expect_restored() does not apply, as there is no terminal left whose settings
  // could be compared.
  EXPECT_TRUE(run.session.wait_no_leftovers());
}

INSTANTIATE_TEST_SUITE_P(WaysOut, TerminalGone,
                         ::testing::Values(State::Menu, State::Viewer, State::Command),
                         [](const ::testing::TestParamInfo<State>& p) {
                           return std::string(name_of(p.param));
                         });

// ---------------------------------------------------------------------------
// Signals at any moment: in the middle of a redraw, of a hand-over to a
// command or of the way back from one.

class SignalSoak : public ::testing::TestWithParam<unsigned> {};

TEST_P(SignalSoak, EveryLandingGivesTheTerminalBack) {
  // The generator's sequence is fixed by the standard, so a seed repeats the same choices of mode,
  // signal and delay, though not the exact instant the signal lands.
  std::mt19937 random(GetParam());
  const int signals[] = {SIGTERM, SIGHUP, SIGUSR1, SIGSEGV};
  for (int round = 0; round < 4; ++round) {
    Running run;
    ASSERT_TRUE(run.reach(State::Menu));
    // RETURN over and over: on slot 0 it pages through the document and
    // opens it again; on slot 2 it runs a command that ends at once.
    const bool commands = random() % 2 == 1;
    if (commands) {
      // Each Down is confirmed before the next, so the selection is known to be on slot 2 when
      // RETURN starts.
      for (int slot : {1, 2}) {
        run.session.send_keys("Down");
        ASSERT_TRUE(run.session.wait_until([slot](const Screen& s) { return highlighted(s, slot); },
                                           "the next slot"));
      }
    }
    const int signo = signals[random() % 4];
    const auto delay = std::chrono::milliseconds(random() % 200);
    const auto until = Clock::now() + delay;
    // The body runs first, so even a delay of 0 ms sends one RETURN. No screen is waited for
    // before the signal, which lets it land in the middle of whatever the key set off.
    do run.session.send_keys("Enter");
    while (Clock::now() < until);
    ASSERT_EQ(kill(run.pid, signo), 0);
    EXPECT_TRUE(exits_within(run.session, Timeout{1000}));
    EXPECT_EQ(run.session.wait_exit(), 128 + signo)
        << sigabbrev_np(signo) << " after " << delay.count() << " ms of RETURN"
        << (commands ? " on a command" : " in the viewer");
    run.expect_restored();
  }
}

INSTANTIATE_TEST_SUITE_P(WaysOut, SignalSoak, ::testing::Values(1u, 2u, 3u));

// ---------------------------------------------------------------------------
// Idle

TEST(WaysOut, WaitingCostsNoCpu) {
  Running run;
  for (State state : {State::Menu, State::About}) {
    ASSERT_TRUE(run.reach(state)) << name_of(state);
    // reach() has already waited for the program to settle, so the cost of drawing the screen is
    // not counted.
    const long before = process_state(run.pid)->cpu_ticks;
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const long after = process_state(run.pid)->cpu_ticks;
    // 0.7 s is about 70 ticks at 100 a second, so a busy loop would be far over 2, while a stray
    // tick or two is allowed.
    EXPECT_LE(after - before, 2) << "CPU ticks in 0.7 s idle at " << name_of(state);
    if (state == State::About) {
      run.session.send_keys("Enter");
      ASSERT_TRUE(run.session.wait_until(menu_ready, "the menu again"));
    }
  }
  ASSERT_EQ(kill(run.pid, SIGTERM), 0);
  EXPECT_EQ(run.session.wait_exit(), 128 + SIGTERM);
}

// ---------------------------------------------------------------------------
// Sanitizer builds

#ifdef LORAMENU_SANITIZED
// A report in the session's log fails the test that ran it, and shows.
TEST(WaysOut, ASanitizerReportFailsTheTest) {
  // Passes only if the block causes exactly one non-fatal failure containing this text. The
  // command's ${ASAN_OPTIONS##*log_path=} drops everything up to the last "log_path=", so
  // "a=1:log_path=/x/log" gives "/x/log", and the made-up report goes to "/x/log.1". The path must
  // therefore be the last option. The command exits with 0, so the failure has to come from the
  // report.
  EXPECT_NONFATAL_FAILURE(
      {
        SessionOptions options;
        options.command = "echo 'ERROR: made up' >\"${ASAN_OPTIONS##*log_path=}.1\"";
        TmuxSession session(options);
        EXPECT_EQ(session.wait_exit(), 0);
      },
      "ERROR: made up");
}
#endif

}  // namespace
}  // namespace loramenu::testing
