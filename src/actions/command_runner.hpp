// Running an entry's argument as one command line through the command
// interpreter: the screen cleared before, the terminal handed to the
// interpreter while it runs, the screen cleared after and the display
// rebuilt. How the command ended is never looked at.
#pragma once

#include <string>
#include <vector>

#include "actions/process_start.hpp"
#include "console/console.hpp"
#include "state/program_state.hpp"

namespace loramenu {

constexpr std::size_t longest_command = 124;

RestartPoint run_command_entry(StepControl& steps, Console& console, ProcessStart& processes,
                               const std::string& text);

// Runs the text and returns when the interpreter has ended; raises 5 for a
// text that is too long or an interpreter that cannot be started, 7 when
// there is no memory to start it.
void run_command_line(Console& console, ProcessStart& processes, const std::string& text);

// The interpreter and its arguments: the first environment entry that
// begins exactly with COMSPEC= names it, else /bin/sh; "-c" and the text
// unchanged ("--" between them for a text that begins with - or +), or
// nothing for an empty text.
std::vector<std::string> interpreter_argv(const std::vector<std::string>& environment,
                                          const std::string& text);

}  // namespace loramenu
