// The rest of what the program asks of the operating system: standard
// output for the fatal report, whether the standard streams are the
// console, the environment, a short pause, and starting a command.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace loramenu::host {

enum class StartResult { Ran, NoMemory, Failed };

class System {
 public:
  virtual ~System() = default;
  virtual void standard_output(std::string_view bytes) = 0;
  // Both standard input and standard output are the terminal.
  virtual bool standard_streams_are_console() const = 0;
  // The environment, entry by entry, in order ("NAME=value").
  virtual std::vector<std::string> environment() const = 0;
  // The short pause before "Hit any key to return to system".
  virtual void pause() = 0;
  // Runs program with these arguments (argv[0] first) and waits for it to
  // end, the terminal handed over to it meanwhile. How it ended is not
  // asked; only whether it could be started.
  virtual StartResult run_program(const std::vector<std::string>& argv) = 0;
  // A signal that asks the program to end (terminate, hang-up, quit), or 0.
  virtual int termination_signal() const = 0;
  // Deals with signals that need the program's thread but not the program:
  // a stop from job control (terminal given back, stopped, taken again).
  virtual void handle_pending_signals() = 0;
};

}  // namespace loramenu::host
