// Starting a command: the environment it is looked up in and the start
// itself, which waits for the command to end with the terminal handed over.
// The command runner uses it; the real one is host/real_system. Signals
// and job control are control/job_control's.
#pragma once

#include <string>
#include <vector>

namespace loramenu {

enum class StartResult { Ran, NoMemory, Failed };

class ProcessStart {
 public:
  virtual ~ProcessStart() = default;
  // The environment, entry by entry, in order ("NAME=value").
  virtual std::vector<std::string> environment() const = 0;
  // Runs program with these arguments (argv[0] first) and waits for it to
  // end, the terminal handed over to it meanwhile. How it ended is not
  // asked; only whether it could be started.
  virtual StartResult run_program(const std::vector<std::string>& argv) = 0;
};

}  // namespace loramenu
