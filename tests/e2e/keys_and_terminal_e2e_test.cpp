// The keys as the transport brings them, and the terminal the program
// finds: arrow presses that arrive bundled in one read are taken one at a
// time in the order typed, a flood of keys typed while the program is busy
// stays with the kernel rather than in the program's memory and none is
// lost, and without a controlling terminal (setsid) the terminal on
// standard input or output is used.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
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
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------
// No controlling terminal

TEST(NoControllingTerminal, TheTerminalOnStandardInputIsUsed) {
  TempDir dir;
  dir.write_file("LORAMENU.CMD", command_file({"Quiet,true,1", "Note,echo ran >RAN.OUT,1"}));
  SessionOptions options = program_using_sh(dir);
  options.command = "setsid -w " + options.command;
  TmuxSession session(options);
  const Screen golden = start_menu(session);
  // The keys work, and a command runs and gives the terminal back, though
  // there is no foreground to hand it.
  ASSERT_TRUE(move_to_slot(session, 1));
  session.send_keys("Enter");
  ASSERT_TRUE(wait_for_file(dir.path() / "RAN.OUT"));
  ASSERT_TRUE(wait_for_screen(session, golden, "the menu again"));
  session.send_keys("Up");
  ASSERT_TRUE(session.wait_until([](const Screen& s) { return highlighted(s, 7); }, "slot 7"));
  session.send_keys("Up");
  ASSERT_TRUE(session.wait_until([](const Screen& s) { return highlighted(s, 6); }, "slot 6"));
  session.send_keys("Enter");
  EXPECT_EQ(session.wait_exit(), 0);
  EXPECT_EQ(session.stty_after(), session.stty_before());
  EXPECT_TRUE(session.modes_restored());
}

TEST(NoControllingTerminal, ElseStandardOutputElseOneLineOnStandardError) {
  for (const bool output_is_terminal : {true, false}) {
    SCOPED_TRACE(output_is_terminal ? "standard output the terminal" : "no terminal at all");
    TempDir dir;
    dir.write_file("LORAMENU.CMD", command_file({"Quiet,true,1"}));
    SessionOptions options = program_using_sh(dir);
    // Keys from an empty input: the menu ends at once, as at the end of
    // any redirected input.
    options.command = "setsid -w " + options.command + " </dev/null 2>ERR.OUT" +
                      (output_is_terminal ? "" : " >/dev/null");
    TmuxSession session(options);
    ASSERT_EQ(session.wait_exit(), 0);
    const Screen s = session.capture();
    const std::string err = read_file(dir.path() / "ERR.OUT");
    if (output_is_terminal) {
      EXPECT_TRUE(highlighted(s, 0)) << s.dump();
      EXPECT_EQ(err, "");
      EXPECT_EQ(session.stty_after(), session.stty_before());
    } else {
      EXPECT_FALSE(highlighted(s, 0)) << s.dump();
      EXPECT_EQ(err, "loramenu: no terminal to draw on; running without a screen\n");
    }
  }
}

}  // namespace
}  // namespace loramenu::testing
