// The program's non-local jumps: the four things thrown to leave the
// running step for somewhere else, all derived from one base. A failure
// goes to the installed handler, an arrow event to the slot it moves to,
// the end of redirected input and every other way out to the end of the
// program. They are not std::exceptions, so no catch of one takes them;
// code that must catch everything catches Jump first and rethrows it, so
// that an arrow press or a way out is never swallowed unseen. Who catches
// which lives with the restart loop in control/.
#pragma once

#include "errors/error_numbers.hpp"

namespace loramenu {

struct Jump {};

// Thrown by raise_failure only. The location is not carried: the step that
// was running is still recorded when the handler looks.
struct Failure : Jump {
  explicit Failure(ErrorNumber failed) : number(failed) {}
  ErrorNumber number;
};

[[noreturn]] void raise_failure(ErrorNumber number);

// An arrow event delivered at a step boundary: control goes to its handler,
// the menu slot it highlights.
struct ArrowDelivery : Jump {
  explicit ArrowDelivery(int to) : slot(to) {}
  int slot;
};

// Redirected standard input has ended where a poll or a one-key read
// wanted more: the program ends quietly.
struct InputEnded : Jump {};

// Ends the program: thrown by the exit screen, the break, a request to end
// and the fatal report, caught by the restart loop, which makes one of its
// own for the end of redirected input.
struct ProgramEnd : Jump {
  explicit ProgramEnd(int code = 0, bool at_console = true, int by_signal = 0)
      : exit_code(code), cursor_at_console(at_console), signal(by_signal) {}
  int exit_code;
  // The exit screen leaves the cursor where the screen model has it; the
  // ways out that write through the console output leave it after the text.
  bool cursor_at_console;
  // Ended by this signal: the terminal is given back, then the program
  // ends by the same signal.
  int signal;
};

}  // namespace loramenu
