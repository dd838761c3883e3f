#include "host/signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "host/real_terminal.hpp"

namespace loramenu::host {

namespace {

int pipe_fds[2] = {-1, -1};

void on_signal(int signo) {
  const int saved_errno = errno;
  const unsigned char byte = static_cast<unsigned char>(signo);
  [[maybe_unused]] const ssize_t n = ::write(pipe_fds[1], &byte, 1);
  errno = saved_errno;
}

void on_crash(int signo) {
  RealTerminal::emergency_restore();
  signal(signo, SIG_DFL);
  raise(signo);
}

void catch_signal(int signo, void (*handler)(int)) {
  struct sigaction old {};
  sigaction(signo, nullptr, &old);
  if (old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signo, &action, nullptr);
}

}  // namespace

int install_signal_handlers() {
  if (pipe_fds[0] >= 0) return pipe_fds[0];
  if (pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  for (int signo : {SIGINT, SIGWINCH, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT})
    catch_signal(signo, on_signal);
  for (int signo : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) catch_signal(signo, on_crash);
  // A write to a terminal that has gone away must not kill us silently.
  signal(SIGPIPE, SIG_IGN);
  return pipe_fds[0];
}

int signal_pipe() { return pipe_fds[0]; }

}  // namespace loramenu::host
