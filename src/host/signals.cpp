#include "host/signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "host/real_terminal.hpp"

namespace loramenu::host {

namespace {

int pipe_fds[2] = {-1, -1};
// Lock-free, so that the crash handler may read it.
std::atomic<pid_t> command_group{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

void on_signal(int signo) {
  const int saved_errno = errno;
  const unsigned char byte = static_cast<unsigned char>(signo);
  [[maybe_unused]] const ssize_t n = ::write(pipe_fds[1], &byte, 1);
  errno = saved_errno;
}

// Touches nothing but the kernel: what the crash interrupted (a lock, a
// sanitizer's runtime) may be in any state. The signal's action is back at
// its default as the handler starts, so the signal sent again ends the
// program once the handler returns, and a second crash in here at once.
LORAMENU_CRASH_PATH void on_crash(int signo) {
  RealTerminal::emergency_restore();
  // Continued too, so that a stopped command sees the hang-up.
  if (const pid_t group = command_group.load(std::memory_order_relaxed); group > 0) {
    syscall(SYS_kill, -group, SIGHUP);
    syscall(SYS_kill, -group, SIGCONT);
  }
  syscall(SYS_tgkill, syscall(SYS_getpid), syscall(SYS_gettid), signo);
}

void catch_signal(int signo, void (*handler)(int), int flags) {
  struct sigaction old {};
  sigaction(signo, nullptr, &old);
  if (old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signo, &action, nullptr);
}

constexpr int piped_signals[] = {SIGINT,  SIGWINCH, SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1,
                                 SIGUSR2, SIGALRM,  SIGTSTP, SIGCONT, SIGCHLD};

sigset_t piped_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : piped_signals) sigaddset(&set, signo);
  return set;
}

}  // namespace

int install_signal_handlers() {
  if (pipe_fds[0] >= 0) return pipe_fds[0];
  if (pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  // Only the pipe's reader takes them. Left to land on any thread, one
  // could wait unhandled on a thread deep in a system call (a thread
  // sanitizer holds a signal back until its thread leaves such a call),
  // such as the program's own while it waits for a command.
  const sigset_t piped = piped_set();
  pthread_sigmask(SIG_BLOCK, &piped, nullptr);
  // The end of a command wakes the wait for it. Taken even when it came
  // ignored: ignored, the kernel would reap the command by itself and the
  // wait could not tell when it ended.
  signal(SIGCHLD, SIG_DFL);
  for (int signo : piped_signals) catch_signal(signo, on_signal, SA_RESTART);
  for (int signo : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
    catch_signal(signo, on_crash, SA_RESETHAND);
  // A write to a terminal that has gone away must not kill us silently.
  signal(SIGPIPE, SIG_IGN);
  return pipe_fds[0];
}

int signal_pipe() { return pipe_fds[0]; }

void receive_piped_signals() {
  const sigset_t piped = piped_set();
  pthread_sigmask(SIG_UNBLOCK, &piped, nullptr);
}

void note_command_group(pid_t group) { command_group.store(group); }

void end_by_signal(int signo) {
  signal(signo, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signo);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signo);
  // A signal whose default is not to end the program.
  _exit(128 + signo);
}

}  // namespace loramenu::host
