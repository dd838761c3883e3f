// Ways out that meet a command still running: a crash of the program while
// the command holds the terminal's foreground under a shell with job
// control, and a hang-up that the command ignores. Either way the program
// must end at once, the terminal must be the shell's again as it was, and
// a crash must not leave the command behind.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "e2e/action_screens.hpp"
#include "e2e/probes.hpp"
#include "e2e/tmux_driver.hpp"

namespace loramenu::testing {
namespace {

using namespace actions;
using Clock = std::chrono::steady_clock;

::testing::AssertionResult gone_within(pid_t pid, Timeout limit) {
  const auto deadline = Clock::now() + limit;
  while (alive(pid)) {
    if (Clock::now() > deadline) {
      const auto state = process_state(pid);
      return ::testing::AssertionFailure() << "still there " << limit.count() << " ms later, in state "
                                           << (state ? state->state : '?');
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ::testing::AssertionSuccess();
}

// The one process named comm that the pane has started.
::testing::AssertionResult find_one(const TmuxSession& session, std::string_view comm, pid_t& pid) {
  if (auto found = wait_for_process(session, comm); !found) return found;
  const std::vector<pid_t> all = processes_named(session, comm);
  if (all.size() != 1)
    return ::testing::AssertionFailure() << all.size() << " processes named " << comm;
  pid = all.front();
  return ::testing::AssertionSuccess();
}

// Slot 0 runs a command that waits; it starts with the test's RETURN.
struct CommandRunning {
  TempDir dir;
  TmuxSession session;
  pid_t program = -1;
  pid_t command = -1;

  CommandRunning(const std::string& line, const std::string& wrap_program)
      : session(options(dir, line, wrap_program)) {}

  static SessionOptions options(const TempDir& dir, const std::string& line,
                                const std::string& wrap_program) {
    dir.write_file("LORAMENU.CMD", command_file({"Wait," + line + ",1"}));
    SessionOptions o = program_using_sh(dir);
    o.prefix += " ulimit -c 0;";
    if (!wrap_program.empty()) o.command = wrap_program;
    return o;
  }

  ::testing::AssertionResult start() {
    start_menu(session);
    if (auto found = find_one(session, "loramenu", program); !found) return found;
    session.send_keys("Enter");
    return find_one(session, "sleep", command);
  }
};

// Under an interactive bash each job has its process group, and only the
// one in the terminal's foreground may change the terminal: the program
// is in the background while its command runs.
TEST(CommandSignals, ACrashWhileACommandRunsTakesTheTerminalBackAndEndsTheCommand) {
  for (const int signo : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
    SCOPED_TRACE(sigabbrev_np(signo));
    // The trailing `true` keeps bash from running the program in its own
    // place: it stays a job of bash's.
    CommandRunning run("sleep 30", "bash --norc --noprofile -i -c " +
                                       shell_quote(shell_quote(LORAMENU_BINARY) + "; true"));
    ASSERT_TRUE(run.start());
    ASSERT_EQ(kill(run.program, signo), 0);
    EXPECT_TRUE(gone_within(run.program, Timeout{1000})) << "the program";
    EXPECT_TRUE(gone_within(run.command, Timeout{1000})) << "the command";
    ASSERT_TRUE(run.session.wait_exit());
    EXPECT_EQ(run.session.stty_after(), run.session.stty_before());
    EXPECT_TRUE(run.session.modes_restored());
    EXPECT_TRUE(run.session.wait_no_leftovers());
  }
}

// The command ignores the hang-up, as under nohup: the program passes it on
// and goes without waiting for it, whether it was sent or the terminal
// itself went away.
TEST(CommandSignals, AHangUpThatTheCommandIgnoresEndsTheProgramAtOnce) {
  for (const bool pane_closed : {false, true}) {
    SCOPED_TRACE(pane_closed ? "the pane closed" : "SIGHUP sent");
    CommandRunning run("trap '' HUP; sleep 30", "");
    ASSERT_TRUE(run.start());
    if (pane_closed)
      run.session.tmux({"kill-pane", "-t", "e2e"});
    else
      ASSERT_EQ(kill(run.program, SIGHUP), 0);
    EXPECT_TRUE(gone_within(run.program, Timeout{1000}));
    // Left to itself, as it asked.
    EXPECT_TRUE(alive(run.command));
    if (!pane_closed) {
      EXPECT_EQ(run.session.wait_exit(), 128 + SIGHUP);
      EXPECT_EQ(run.session.stty_after(), run.session.stty_before());
      EXPECT_TRUE(run.session.modes_restored());
      EXPECT_EQ(run.session.tty_blocking_after(), true);
    }
    kill(run.command, SIGKILL);
  }
}

// A terminating signal other than the hang-up still waits for the command
// to end, as system(3) does: the command gets it too, and here it takes
// its time over it.
TEST(CommandSignals, SigtermWaitsForTheCommandItPassesItTo) {
  CommandRunning run("trap 'sleep 0.3; exit' TERM; sleep 30 & wait", "");
  ASSERT_TRUE(run.start());
  const auto sent = Clock::now();
  ASSERT_EQ(kill(run.program, SIGTERM), 0);
  EXPECT_EQ(run.session.wait_exit(), 128 + SIGTERM);
  EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(250)) << "it did not wait";
  EXPECT_EQ(run.session.stty_after(), run.session.stty_before());
}

}  // namespace
}  // namespace loramenu::testing
