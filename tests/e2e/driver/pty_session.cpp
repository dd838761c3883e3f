/*
 * Forks a child onto a new pseudo-terminal and drives it from the master side, without a reader
 * thread. Output reaches the libvterm screen only through read_some, which type, wait_until and
 * wait_exit call, so the screen stands still between those calls. Each session puts a unique tag
 * into the child's environment; processes finds descendants by it, and stopped and the destructor
 * build on that search. Once wait_exit has reaped the leader, reaped_ keeps its number from being
 * waited for or signalled as the leader again.
 */
#include "e2e/driver/pty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "e2e/driver/proc_walker.hpp"

extern char** environ;

namespace loramenu::testing {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int poll_ms = 20;
constexpr const char* tag_variable = "LORAMENU_E2E_PTY_TAG";

// Folds a wait status into one number as a shell does: exit 3 gives 3, death by SIGKILL (9) gives
// 137.
int exit_status_of(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

PtySession::PtySession(const PtyOptions& options) : terminal_(options.cols, options.rows) {
  terminal_.set_utf8(true);
  static int sessions = 0;
  // The pid separates test processes running at once, the counter the sessions within one of them.
  tag_ = std::to_string(getpid()) + "." + std::to_string(++sessions);

  // Built before the fork: the child only changes directory and runs it.
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry = *e;
    if (entry.starts_with("LC_ALL=") || entry.starts_with("TERM=") ||
        entry.starts_with("COLORTERM="))
      continue;
    env_text.emplace_back(entry);
  }
  env_text.push_back("LC_ALL=C.UTF-8");
  env_text.push_back("TERM=xterm-256color");
  env_text.push_back(std::string(tag_variable) + "=" + tag_);
  for (const auto& [name, value] : options.environment) env_text.push_back(name + "=" + value);
  std::vector<char*> envp;
  // Pointers are taken only after the last push_back, since a growing vector would move the
  // strings and leave them dangling.
  for (std::string& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_text = options.argv;
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::string dir = options.working_dir.string();

  winsize size{};
  size.ws_col = static_cast<unsigned short>(options.cols);
  size.ws_row = static_cast<unsigned short>(options.rows);
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "forkpty");
  if (pid_ == 0) {
    // As a login starts a program: nothing blocked, nothing ignored.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signo : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGPIPE, SIGHUP})
      signal(signo, SIG_DFL);
    // _exit skips the exit handlers and stdio buffers copied from the test; 126 and 127 follow the
    // shell's convention for a failed start.
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  // Non-blocking, so that the read loop in read_some ends when the output runs out, and a full
  // input queue gives type EAGAIN instead of hanging it.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
  // Continued too, so that a stopped process dies at once.
  for (int round = 0; round < 3; ++round) {
    const std::vector<pid_t> left = processes();
    if (left.empty()) break;
    for (pid_t pid : left) {
      kill(pid, SIGKILL);
      kill(pid, SIGCONT);
    }
  }
  if (!reaped_) {
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_ >= 0) close(master_);
}

void PtySession::type(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // The program may itself be stuck writing output nobody has read; draining it lets the
      // program get back to reading its input.
      read_some(poll_ms);
    } else {
      throw std::system_error(errno, std::generic_category(), "write to the pty");
    }
  }
}

void PtySession::read_some(int timeout_ms) {
  pollfd p{master_, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return;  // nothing more now, or the other side has closed (EIO)
    terminal_.feed({buffer, static_cast<std::size_t>(n)});
  }
}

::testing::AssertionResult PtySession::wait_until(
    const std::function<bool(const LibvtermTerminal&)>& done, std::string_view what,
    Timeout timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    read_some(0);
    if (done(terminal_)) return ::testing::AssertionSuccess();
    if (Clock::now() > deadline)
      return ::testing::AssertionFailure()
             << "timed out after " << timeout.count() << " ms waiting for " << what << "\n"
             << dump();
    read_some(poll_ms);
  }
}

// Keeps reading while it waits, as a leader blocked on a full terminal could not exit. Later calls
// return the stored status at once.
std::optional<int> PtySession::wait_exit(Timeout timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!reaped_) {
    read_some(0);
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      reaped_ = true;
      status_ = exit_status_of(status);
      break;
    }
    if (Clock::now() > deadline) return std::nullopt;
    read_some(poll_ms);
  }
  return status_;
}

std::string PtySession::dump() const {
  std::string text;
  for (int row = 1; row <= terminal_.rows(); ++row) {
    char number[16];
    std::snprintf(number, sizeof number, "%2d|", row);
    text += number + terminal_.row_text(row) + "|\n";
  }
  return text;
}

std::vector<pid_t> PtySession::processes() const {
  std::vector<pid_t> found;
  for (pid_t pid : processes_with_environment(std::string(tag_variable) + "=" + tag_))
    if (process_state(pid)) found.push_back(pid);
  // Until its exec the leader still shows the test's own environment, without the tag, so it is
  // added by pid.
  if (!reaped_ && process_state(pid_) &&
      std::find(found.begin(), found.end(), pid_) == found.end())
    found.push_back(pid_);
  return found;
}

std::vector<pid_t> PtySession::stopped() const {
  std::vector<pid_t> found;
  for (pid_t pid : processes()) {
    const auto state = process_state(pid);
    if (state && state->state == 'T') found.push_back(pid);
  }
  return found;
}

}  // namespace loramenu::testing
