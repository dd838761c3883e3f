// The program where a login shell or a kiosk puts it: the leader of its
// own session on a terminal of the test's own (as sshd starts it), and the
// job of an interactive shell that does job control. Ctrl+Z typed while a
// command runs must never leave the session frozen: under a shell the stop
// is handed on and fg brings both back; where nothing could continue the
// program, the command goes on at once.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "e2e/action_screens.hpp"
#include "e2e/driver/pty_session.hpp"
#include "e2e/probes.hpp"
#include "e2e/tmux_driver.hpp"

namespace loramenu::testing {
namespace {

using Clock = std::chrono::steady_clock;
using actions::eventually;

// Slot 0's command stops with Ctrl+Z if anything does: the interpreter
// waits for a sleep of two seconds, then leaves a mark; continued after a
// stop, it leaves another, so a stop that came too late shows.
constexpr const char* command_file =
    "Sleep,trap 'touch CONTINUED' CONT; sleep 2; touch DONE,1\r\nQuick,true,1\r\n";

bool menu_on_slot_0(const LibvtermTerminal& t) {
  const EmulatorCell cell = t.cell(10, 2);
  return t.row_text(10).find("Sleep") != std::string::npos && cell.fg.pc_from_index() == 15 &&
         cell.bg.pc_from_index() == 4 && !t.cursor_visible();
}

// The program's sleep, once the command runs: a child of its interpreter.
std::optional<pid_t> wait_for_sleep(pid_t program) {
  const auto deadline = Clock::now() + default_timeout;
  while (Clock::now() < deadline) {
    for (pid_t sh : children_named(program, "sh"))
      if (const std::vector<pid_t> sleeping = children_named(sh, "sleep"); !sleeping.empty())
        return sleeping.front();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

// As sshd leaves a login shell or a ForceCommand: nothing there would
// continue a stopped program, so the program is not stopped, and the
// command it runs is continued at once.
TEST(LoginShell, AsTheSessionLeaderCtrlZDuringACommandFreezesNothing) {
  TempDir dir;
  dir.write_file("LORAMENU.CMD", command_file);
  PtySession pty({{LORAMENU_BINARY}, dir.path(), {}});
  ASSERT_TRUE(pty.wait_until(menu_on_slot_0, "the menu on slot 0", default_timeout));
  ASSERT_TRUE(wait_until_waiting(pty.pid()));
  EXPECT_EQ(getsid(pty.pid()), pty.pid());

  pty.type("\r");
  const std::optional<pid_t> sleeping = wait_for_sleep(pty.pid());
  ASSERT_TRUE(sleeping) << "the command never started\n" << pty.dump();
  pty.type("\x1a");
  EXPECT_TRUE(eventually([&] { return file_exists(dir.path() / "DONE"); }, "DONE"))
      << "the command never ended; stopped: " << pty.stopped().size() << "\n"
      << pty.dump();
  EXPECT_TRUE(file_exists(dir.path() / "CONTINUED")) << "the command was never stopped";
  ASSERT_TRUE(pty.wait_until(menu_on_slot_0, "the menu back on slot 0", default_timeout));
  ASSERT_TRUE(wait_until_waiting(pty.pid()));
  EXPECT_TRUE(pty.stopped().empty());

  // And the menu still takes keys: Up twice, RETURN on the exit entry.
  pty.type("\x1b[A");
  ASSERT_TRUE(pty.wait_until(
      [](const LibvtermTerminal& t) { return t.cell(17, 2).fg.pc_from_index() == 15; },
      "slot 7", default_timeout));
  pty.type("\x1b[A");
  ASSERT_TRUE(pty.wait_until(
      [](const LibvtermTerminal& t) { return t.cell(16, 2).fg.pc_from_index() == 15; },
      "slot 6", default_timeout));
  pty.type("\r");
  EXPECT_EQ(pty.wait_exit(default_timeout), 0);
}

// Under an interactive shell the stop is the shell's to see: the program
// stops with its command, the shell's prompt comes back, and fg continues
// both, the menu painted again once the command has ended.
TEST(LoginShell, UnderAJobControlShellCtrlZStopsBothAndFgBringsThemBack) {
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "needs bash";
  TempDir dir;
  dir.write_file("LORAMENU.CMD", command_file);
  PtySession pty({{"/bin/bash", "--norc", "--noprofile", "-i"}, dir.path(), {{"PS1", "READY$ "}}});
  ASSERT_TRUE(pty.wait_until(
      [](const LibvtermTerminal& t) { return t.row_text(1).find("READY$") != std::string::npos; },
      "the shell's prompt", default_timeout));
  pty.type(shell_quote(LORAMENU_BINARY) + "\r");
  ASSERT_TRUE(pty.wait_until(menu_on_slot_0, "the menu on slot 0", default_timeout));
  const std::vector<pid_t> programs = children_named(pty.pid(), "loramenu");
  ASSERT_EQ(programs.size(), 1u);
  const pid_t program = programs.front();
  ASSERT_TRUE(wait_until_waiting(program));

  pty.type("\r");
  const std::optional<pid_t> sleeping = wait_for_sleep(program);
  ASSERT_TRUE(sleeping) << "the command never started\n" << pty.dump();
  pty.type("\x1a");
  ASSERT_TRUE(wait_for_state(*sleeping, 'T'));
  ASSERT_TRUE(wait_for_state(program, 'T'));
  ASSERT_TRUE(pty.wait_until(
      [](const LibvtermTerminal& t) {
        for (int row = 1; row <= t.rows(); ++row)
          if (t.row_text(row).find("READY$") != std::string::npos) return true;
        return false;
      },
      "the shell's prompt while the job is stopped", default_timeout));
  EXPECT_FALSE(file_exists(dir.path() / "DONE"));

  pty.type("fg\r");
  EXPECT_TRUE(eventually([&] { return file_exists(dir.path() / "DONE"); }, "DONE"))
      << pty.dump();
  EXPECT_TRUE(file_exists(dir.path() / "CONTINUED"));
  ASSERT_TRUE(pty.wait_until(menu_on_slot_0, "the menu back on slot 0", default_timeout));
  ASSERT_TRUE(wait_until_waiting(program));
  EXPECT_TRUE(pty.stopped().empty());
}

}  // namespace
}  // namespace loramenu::testing
