// The restart loop: the start sequence run from one restart point after
// another, each screen naming the point at which the program goes on, and
// the hand-over of a failure to its handler. It is the one place where the
// screens (title/, menu/, actions/) meet; they know only the program's
// narrow interface (state/program_state), not each other.
#pragma once

#include "control/program.hpp"
#include "errors/jumps.hpp"

namespace loramenu {

// Runs the program from its start to its end, and tells how it ended.
ProgramEnd run_restart_loop(Program& program);

}  // namespace loramenu
