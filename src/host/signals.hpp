// Signals reach the program through a pipe: each handler only writes the
// signal's number to it (keeping errno), and the key reader's thread reads
// it and acts. Crash signals give the terminal back, hang up a command
// that runs, and end the program by the same signal.
#pragma once

#include <sys/types.h>

namespace loramenu::host {

// Installs the handlers; returns the descriptor to read signal numbers
// from. Signals that arrive ignored (as under nohup) stay ignored. Call it
// before any thread starts: it blocks the piped signals in the calling
// thread, and every thread started later inherits that.
int install_signal_handlers();

// The read end of the signal pipe, or -1 before installation.
int signal_pipe();

// The thread that reads the pipe takes the piped signals itself, so that
// each is handled at once wherever the other threads are blocked.
void receive_piped_signals();

// The process group of the command that runs, or 0: a crash hangs it up,
// since the program that waits for it is gone.
void note_command_group(pid_t group);

// Ends the program by signo, as its default action does.
[[noreturn]] void end_by_signal(int signo);

}  // namespace loramenu::host
