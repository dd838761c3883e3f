// The program's two non-local jumps, the things thrown to leave the running
// step for somewhere else: a failure, to the installed handler, and the
// end of the program, from the ways out that start deep in a read or a
// wait. Neither is on the road of an ordinary key: an arrow delivery is
// a value that the menu hands back (control/restart_loop). They are not
// std::exceptions, so no catch of one takes them; code that would catch
// everything must catch Jump first and rethrow it, so that a way out is
// never swallowed unseen.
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

// How the program ends. Thrown by a request to end and by the fatal report,
// and caught by the restart loop, which gives it to main; the exit screen,
// the break and the end of redirected input return one.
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
