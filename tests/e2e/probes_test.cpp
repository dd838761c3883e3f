// Self-tests of the probes that read a running program from /proc: each way
// of reading "the program waits for a key" must see the wait, see the wake
// after a key, and not take a busy or otherwise sleeping process for it.
#include "e2e/probes.hpp"

#include <ostream>
#include <string>

#include "e2e/tmux_driver.hpp"

namespace loramenu::testing {
namespace {

std::string name_of(WaitReading reading) {
  switch (reading) {
    case WaitReading::SystemCall: return "SystemCall";
    case WaitReading::KernelFunction: return "KernelFunction";
    case WaitReading::SleepOnly: return "SleepOnly";
  }
  return "Unknown";
}

std::string test_name(const ::testing::TestParamInfo<WaitReading>& info) {
  return name_of(info.param);
}

}  // namespace

void PrintTo(WaitReading reading, std::ostream* os) { *os << name_of(reading); }

namespace {

class WaitProbe : public ::testing::TestWithParam<WaitReading> {
 protected:
  void SetUp() override { force_wait_reading(GetParam()); }
  void TearDown() override { force_wait_reading(std::nullopt); }
};

pid_t started(TmuxSession& session) {
  const std::optional<pid_t> pid = session.program_pid();
  EXPECT_TRUE(pid) << "the program did not start";
  return pid.value_or(-1);
}

TEST_P(WaitProbe, SeesTheMenuWaitAndWakeForAKey) {
  TempDir dir;
  SessionOptions options;
  options.command = shell_quote(LORAMENU_BINARY);
  options.working_dir = dir.path();
  TmuxSession session(options);
  const pid_t pid = started(session);
  ASSERT_TRUE(wait_until_waiting(pid));
  // Waiting means drawn: the menu is on the terminal, slot 0 bright.
  EXPECT_EQ(session.capture().at(10, 2).fg, 15);

  const long switches = main_thread_switches(pid);
  session.send_keys("Down");
  ASSERT_TRUE(wait_until_waiting_again(pid, switches));
  EXPECT_EQ(session.capture().at(11, 2).fg, 15) << "the key was taken before the wait";
}

TEST_P(WaitProbe, ABusyProcessNeverWaits) {
  SessionOptions options;
  options.command = "sh -c 'while :; do :; done'";
  TmuxSession session(options);
  EXPECT_FALSE(wait_until_waiting(started(session), Timeout{300}));
}

// A sleep alone cannot be told from a wait for a key; the readings that
// say where the thread sleeps can.
class WaitPlaceProbe : public WaitProbe {};

TEST_P(WaitPlaceProbe, ASleepThatIsNoKeyWaitIsNotTakenForOne) {
  SessionOptions options;
  options.command = "sleep 100";
  TmuxSession session(options);
  EXPECT_FALSE(wait_until_waiting(started(session), Timeout{300}));
}

INSTANTIATE_TEST_SUITE_P(Probes, WaitProbe,
                         ::testing::Values(WaitReading::SystemCall, WaitReading::KernelFunction,
                                           WaitReading::SleepOnly),
                         test_name);
INSTANTIATE_TEST_SUITE_P(Probes, WaitPlaceProbe,
                         ::testing::Values(WaitReading::SystemCall, WaitReading::KernelFunction),
                         test_name);

}  // namespace
}  // namespace loramenu::testing
