// Signals as data: the ones the program acts on are blocked and read from
// a descriptor (a signalfd) by the key reader's loop, between steps and in
// every wait, so no handler runs in the middle of the program's work. Crash
// signals keep a handler: it gives the terminal back, hangs up a command
// that runs, and ends the program by the same signal.
#pragma once

#include <sys/types.h>

namespace loramenu::host {

// Blocks the signals the program reads and installs the crash handlers;
// returns the descriptor to read signals from, or -1 where the system has
// none (the signals then keep their default actions). A write to a reader
// that has gone away fails with EPIPE instead of ending the program.
int install_signal_handlers();

// The signals that have come, as many as fit, in one read of the
// descriptor; none when none waits. Never waits itself.
int take_signals(int* signos, int room);

// A signal the program was started with ignored (as under nohup) stays
// ignored: what comes of it is dropped. Asked of the disposition as it is
// when one comes; the program changes that only for SIGCHLD, made waitable
// (so never asked for it), and for SIGINT and SIGQUIT while a command runs,
// when they are the command's and dropped anyway.
bool ignored_from_start(int signo);

// Before the first command: a child's end must be waitable, which it is
// not when the program was started with SIGCHLD ignored.
void keep_command_ends();

// The process group of the command that runs, or 0: a crash hangs it up,
// since the program that waits for it is gone.
void note_command_group(pid_t group);

// Whether a stop of the program would be undone: a shell that does job
// control is there to continue it (fg). Not so for a session leader (a
// login shell, the program under sshd or as a terminal's own command), a
// process group that is orphaned, or a parent that gave the program no
// job of its own; stopped there, the program and its terminal would be
// frozen for good. Asked at each stop, since a parent can go meanwhile.
bool stop_can_be_handed_on();

// Ends the program by signo, as its default action does.
[[noreturn]] void end_by_signal(int signo);

}  // namespace loramenu::host
