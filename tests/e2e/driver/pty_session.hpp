// A program on a pseudo-terminal of the test's own: started as the leader
// of a new session with the terminal as its controlling one, as sshd starts
// a login shell or a ForceCommand. No tmux sits in between, which would
// continue a stopped job by itself and so hide a frozen session. Keys are
// written into the master as a terminal sends them; what comes back is
// played into libvterm, which shows the screen as a terminal would. The
// tmux driver (tmux_session) is the one for everything else.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/driver/process_runner.hpp"
#include "support/libvterm_terminal.hpp"

namespace loramenu::testing {

struct PtyOptions {
  std::vector<std::string> argv;  // argv[0] a path, or found through PATH
  std::filesystem::path working_dir;
  // Added to the test's own environment, which also gets LC_ALL=C.UTF-8,
  // TERM=xterm-256color and no COLORTERM.
  std::vector<std::pair<std::string, std::string>> environment;
  int cols = 80;
  int rows = 25;
};

class PtySession {
 public:
  explicit PtySession(const PtyOptions& options);
  // Every process started from it, whatever became of its session, is
  // killed.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // The session leader: the program given, or the shell that runs it.
  pid_t pid() const { return pid_; }
  void type(std::string_view bytes);

  // Reads what comes, until the screen satisfies the predicate.
  ::testing::AssertionResult wait_until(const std::function<bool(const LibvtermTerminal&)>& done,
                                        std::string_view what, Timeout timeout);
  // The leader's exit status (128+N after signal N), or nothing by then.
  std::optional<int> wait_exit(Timeout timeout);

  std::string dump() const;
  // Processes started from here that are alive, the leader among them.
  std::vector<pid_t> processes() const;
  // Of those, the ones stopped (state T).
  std::vector<pid_t> stopped() const;

 private:
  // One wait for output of at most timeout_ms; what came is fed.
  void read_some(int timeout_ms);

  pid_t pid_ = -1;
  int master_ = -1;
  std::string tag_;
  bool reaped_ = false;
  int status_ = -1;
  LibvtermTerminal terminal_;
};

}  // namespace loramenu::testing
