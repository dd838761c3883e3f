/*
 * Keeps a read-only tmux client running on a pseudo-terminal and feeds what it draws to a
 * LibvtermTerminal. The constructor sizes the master side and forks the client onto the slave
 * side. No thread reads in the background: the terminal advances only when the caller runs settle
 * or resize, which empty the master through drain. The destructor kills and reaps the client, then
 * closes the master.
 */
#include "e2e/driver/pane_view.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace loramenu::testing {

namespace {

using Clock = std::chrono::steady_clock;

void set_size(int fd, int cols, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(cols);
  size.ws_row = static_cast<unsigned short>(rows);
  ioctl(fd, TIOCSWINSZ, &size);
}

}  // namespace

PaneView::PaneView(const std::filesystem::path& socket, const std::string& session, int cols,
                   int rows)
    : terminal_(std::make_unique<LibvtermTerminal>(cols, rows)) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
    throw std::runtime_error(std::string("no pseudo-terminal for the pane view: ") +
                             std::strerror(errno));
  const std::string slave = ptsname(master_);
  // Sized before the fork, so the client finds the right dimensions when it starts.
  set_size(master_, cols, rows);
  // drain reads until EAGAIN, and on a blocking descriptor its last read would hang.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

  // Everything the child needs, made before the fork.
  std::vector<std::string> args = {"tmux", "-S", socket.string(), "-u", "attach-session",
                                   "-r",   "-t", session};
  // The inherited values of these names are left out below, so each occurs once. TMUX is dropped
  // because tmux refuses to attach from inside another session.
  std::vector<std::string> env = {"TERM=xterm-256color", "LC_ALL=C.UTF-8"};
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("TERM=", 0) == 0 || entry.rfind("TMUX=", 0) == 0 ||
        entry.rfind("TMUX_PANE=", 0) == 0 || entry.rfind("LC_ALL=", 0) == 0)
      continue;
    env.push_back(entry);
  }
  // These pointers reach into args and env, which must stay unchanged until the exec.
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  client_ = fork();
  if (client_ < 0) throw std::runtime_error("cannot start the pane view's client");
  if (client_ == 0) {
    // Only a session leader without a controlling terminal can take the slave as its own with
    // TIOCSCTTY.
    setsid();
    const int fd = open(slave.c_str(), O_RDWR);
    if (fd < 0) _exit(127);
    ioctl(fd, TIOCSCTTY, 0);
    dup2(fd, STDIN_FILENO);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    if (fd > STDERR_FILENO) close(fd);
    execvpe("tmux", argv.data(), envp.data());
    // _exit skips the exit handlers and stdio buffers that the child copied from the test process.
    _exit(127);
  }
}

PaneView::~PaneView() {
  if (client_ > 0) {
    kill(client_, SIGKILL);
    while (waitpid(client_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_ >= 0) close(master_);
}

void PaneView::resize(int cols, int rows) {
  // Output drawn for the old size must reach the terminal before its size changes.
  drain();
  terminal_->resize(cols, rows);
  // The client hears of it by SIGWINCH and redraws in full.
  set_size(master_, cols, rows);
}

bool PaneView::drain() {
  bool any = false;
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      terminal_->feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      any = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EIO once the client has gone and closed its side.
    if (n == 0 || (n < 0 && errno != EAGAIN)) ended_ = true;
    return any;
  }
}

bool PaneView::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds most) {
  const auto deadline = Clock::now() + most;
  auto last = Clock::now();
  drain();
  while (!ended_) {
    const auto now = Clock::now();
    // Tested before the deadline, so a pane that is quiet just as time runs out still counts as
    // settled.
    if (now - last >= quiet) return true;
    if (now >= deadline) return false;
    pollfd p{master_, POLLIN, 0};
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::min(last + quiet, deadline) - now);
    // The wait was cut to whole milliseconds, and the added one keeps poll from spinning on zero.
    // With quiet at 50 and 20 ms gone, it waits up to 31.
    if (poll(&p, 1, static_cast<int>(wait.count()) + 1) > 0 && drain()) last = Clock::now();
  }
  return false;
}

}  // namespace loramenu::testing
