// The end-to-end driver, whole: the program in a pane of a private tmux
// server (driver/tmux_session), the screen read back (driver/capture_parser),
// its processes found in /proc (driver/proc_walker), the helper processes
// and files of a test (driver/process_runner, driver/test_files). The
// library loramenu_e2e_driver holds them; the side-by-side bench links it
// too. Unit and program tests use the fakes in tests/support instead.
#pragma once

#include "e2e/driver/capture_parser.hpp"
#include "e2e/driver/proc_walker.hpp"
#include "e2e/driver/process_runner.hpp"
#include "e2e/driver/test_files.hpp"
#include "e2e/driver/tmux_session.hpp"
