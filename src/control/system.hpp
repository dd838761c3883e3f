// What the ways out of the program ask of the operating system: standard
// output for the fatal report, whether the standard streams are the
// console, and the short pause before "Hit any key to return to system".
// Starting commands is actions/process_start's; signals are job_control's.
#pragma once

#include <string_view>

namespace loramenu {

class System {
 public:
  virtual ~System() = default;
  virtual void standard_output(std::string_view bytes) = 0;
  // Both standard input and standard output are the terminal.
  virtual bool standard_streams_are_console() const = 0;
  virtual void pause() = 0;
};

}  // namespace loramenu
