// Starting the helper processes of the end-to-end layer: a command run to
// its end with its output kept and a deadline, and a guard that cleans up
// after a test however the test ends. Not the program under test, which
// runs in a tmux pane (tmux_session.hpp).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace loramenu::testing {

using Timeout = std::chrono::milliseconds;

struct ProcessResult {
  int status = -1;  // the exit status, 128+N after signal N
  std::string out;
  std::string err;
};

// Runs argv with stdin from /dev/null and both outputs captured; kills the
// process (and only it) and throws when it overruns the deadline.
ProcessResult run_process(const std::vector<std::string>& argv, Timeout timeout);

// Starts `sh -c command` in a session of its own, to run once the returned
// descriptor (keep_fd) is closed: by the test, or by the kernel when the
// test dies.
pid_t spawn_guard(const std::string& command, int& keep_fd);

// The text in single quotes, safe as one word of a sh command line.
std::string shell_quote(std::string_view text);
// argv as one sh command line, for messages.
std::string command_line(const std::vector<std::string>& argv);

}  // namespace loramenu::testing
