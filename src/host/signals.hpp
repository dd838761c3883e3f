// Signals reach the program through a pipe: each handler only writes the
// signal's number to it (keeping errno), and the key reader's thread reads
// it and acts. Crash signals give the terminal back and end the program by
// the same signal.
#pragma once

namespace loramenu::host {

// Installs the handlers; returns the descriptor to read signal numbers
// from. Signals that arrive ignored (as under nohup) stay ignored.
int install_signal_handlers();

// The read end of the signal pipe, or -1 before installation.
int signal_pipe();

}  // namespace loramenu::host
