#include "host/signals.hpp"

#include <signal.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "host/real_terminal.hpp"

namespace loramenu::host {

namespace {

int signal_fd = -1;
// Lock-free, so that the crash handler may read it.
std::atomic<pid_t> command_group{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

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

// What the program acts on: the break, a resize, the ends that must give
// the terminal back first, job control and the end of a command.
constexpr int read_signals[] = {SIGINT,  SIGWINCH, SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1,
                                SIGUSR2, SIGALRM,  SIGTSTP, SIGCONT, SIGCHLD};

}  // namespace

int install_signal_handlers() {
  if (signal_fd >= 0) return signal_fd;
  sigset_t set;
  sigemptyset(&set);
  for (int signo : read_signals) sigaddset(&set, signo);
  signal_fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  // Blocked, a signal waits for the loop to read it, whatever the program
  // is doing. A write to a terminal or pipe that has gone away must not
  // kill us silently: blocked, it fails with EPIPE instead.
  if (signal_fd < 0) sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  struct sigaction crash {};
  crash.sa_handler = on_crash;
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = SA_RESETHAND;
  for (int signo : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signo, &crash, nullptr);
  return signal_fd;
}

int take_signals(int* signos, int room) {
  if (signal_fd < 0 || room <= 0) return 0;
  constexpr int batch = 16;
  signalfd_siginfo infos[batch];
  const int want = room < batch ? room : batch;
  ssize_t n;
  do n = ::read(signal_fd, infos, sizeof infos[0] * static_cast<std::size_t>(want));
  while (n < 0 && errno == EINTR);
  if (n <= 0) return 0;
  const int count = static_cast<int>(static_cast<std::size_t>(n) / sizeof infos[0]);
  for (int i = 0; i < count; ++i) signos[i] = static_cast<int>(infos[i].ssi_signo);
  return count;
}

bool ignored_from_start(int signo) {
  struct sigaction current {};
  return sigaction(signo, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void keep_command_ends() {
  static bool kept = false;
  if (kept) return;
  kept = true;
  // Ignored, the kernel would reap a command by itself and the wait could
  // not tell when it ended.
  if (ignored_from_start(SIGCHLD)) signal(SIGCHLD, SIG_DFL);
}

void note_command_group(pid_t group) { command_group.store(group); }

bool stop_can_be_handed_on() {
  const pid_t session = getsid(0);
  if (session == getpid()) return false;
  // A shell that does job control runs each job in a process group of its
  // own, in its own session: then the program's group is not orphaned
  // either. A parent elsewhere (another session, or gone, with init or a
  // subreaper in its place) or in the program's own group does not.
  const pid_t parent = getppid();
  const pid_t parent_group = getpgid(parent);
  return parent_group >= 0 && parent_group != getpgrp() && getsid(parent) == session;
}

void end_by_signal(int signo) {
  signal(signo, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signo);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signo);
  // A signal whose default is not to end the program.
  _exit(128 + signo);
}

}  // namespace loramenu::host
