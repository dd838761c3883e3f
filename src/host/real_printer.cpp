#include "host/real_printer.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "host/signals.hpp"
#include "host/spawn_setup.hpp"

extern char** environ;

namespace loramenu::host {

namespace {

using Clock = std::chrono::steady_clock;

// The parallel port's and USB's line printer devices: where "no space"
// means the paper has run out.
bool is_line_printer(const struct stat& st) {
  return S_ISCHR(st.st_mode) && (major(st.st_rdev) == 6 || major(st.st_rdev) == 180);
}

int milliseconds_left(Clock::time_point until) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// A print command that took its job ended well; one that could not print
// says so by how it ended.
ErrorNumber number_of_end(int status) {
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : err::device_timeout;
}

}  // namespace

PrinterTarget printer_target(const char* setting, const std::string& from) {
  if (setting == nullptr || *setting == '\0') return {};
  const std::string text = setting;
  if (text[0] == '|') return {PrinterTarget::Kind::Command, text.substr(1)};
  if (text[0] == '/' || from.empty()) return {PrinterTarget::Kind::Path, text};
  return {PrinterTarget::Kind::Path, from + (from.back() == '/' ? "" : "/") + text};
}

ErrorNumber printer_write_error(int error, bool line_printer) {
  if (error == ENOSPC && line_printer) return err::out_of_paper;
  return err::device_fault;
}

RealPrinter::RealPrinter(PrinterTarget target, Wait wait_writable)
    : target_(std::move(target)), wait_(std::move(wait_writable)) {}

RealPrinter::~RealPrinter() {
  // A job still open goes to the printer as it is; a print command at work
  // finishes it after the program.
  if (fd_ >= 0) ::close(fd_);
}

ErrorNumber RealPrinter::open_job() {
  reap_left();
  if (fd_ >= 0) close_job(false);
  device_ = line_printer_ = false;
  ended_.reset();
  switch (target_.kind) {
    case PrinterTarget::Kind::Path: return open_path(target_.text);
    case PrinterTarget::Kind::Command:
      // Nothing to run is no printer.
      if (target_.text.find_first_not_of(" \t") == std::string::npos) return err::device_timeout;
      return open_command({"/bin/sh", "-c", target_.text}, false);
    case PrinterTarget::Kind::PrintQueue:
      // The text as it stands, whatever it begins with: a page that starts
      // as a PostScript file does must still print as text.
      return open_command({"lp", "-s", "-t", "LORAMENU", "-o", "document-format=text/plain"}, true);
  }
  return err::device_timeout;
}

ErrorNumber RealPrinter::open_path(const std::string& path) {
  // Without waiting: a FIFO that no one reads is a printer that is not
  // there, not a program that hangs.
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return err::device_timeout;
  struct stat st {};
  if (fstat(fd, &st) == 0) {
    device_ = S_ISCHR(st.st_mode);
    line_printer_ = is_line_printer(st);
  }
  fd_ = fd;
  return 0;
}

ErrorNumber RealPrinter::open_command(const std::vector<std::string>& argv, bool search_path) {
  // Its end must be waitable, to tell whether it printed.
  keep_command_ends();
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return err::device_timeout;

  SpawnSetup setup;
  // The job on its standard input; its output and messages nowhere, so
  // that it never writes over the screen.
  posix_spawn_file_actions_adddup2(setup.actions(), pipe_fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(setup.actions(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(setup.actions(), STDOUT_FILENO, STDERR_FILENO);
  const short flags = setup.give_default_signals();
  // A group of its own: the terminal's hang-up and keys are not its
  // business, and a job sent as the program ends is still printed.
  posix_spawnattr_setpgroup(setup.attr(), 0);
  posix_spawnattr_setflags(setup.attr(), static_cast<short>(flags | POSIX_SPAWN_SETPGROUP));

  const std::vector<char*> args = spawn_arguments(argv);
  pid_t child = 0;
  const int rc = search_path
                     ? posix_spawnp(&child, args[0], setup.actions(), setup.attr(), args.data(), environ)
                     : posix_spawn(&child, args[0], setup.actions(), setup.attr(), args.data(), environ);
  ::close(pipe_fds[0]);
  if (rc != 0) {
    ::close(pipe_fds[1]);
    return err::device_timeout;
  }
  fcntl(pipe_fds[1], F_SETFL, fcntl(pipe_fds[1], F_GETFL) | O_NONBLOCK);
  fd_ = pipe_fds[1];
  child_ = child;
  return 0;
}

ErrorNumber RealPrinter::write(std::string_view bytes) {
  if (fd_ < 0) return err::device_fault;
  auto silent_until = Clock::now() + silent_;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      silent_until = Clock::now() + silent_;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      if (Clock::now() >= silent_until) return err::device_timeout;
      if (hook_) hook_();
      wait_(fd_, milliseconds_left(silent_until));
      continue;
    }
    const int error = n < 0 ? errno : EIO;
    // A print command that went away: the way it ended says why.
    if (error == EPIPE) {
      if (child_ != 0) command_end(std::chrono::milliseconds(1000));
      if (ended_ && *ended_ != 0) return *ended_;
    }
    return printer_write_error(error, line_printer_);
  }
  return 0;
}

ErrorNumber RealPrinter::command_end(std::chrono::milliseconds most) {
  const auto until = Clock::now() + most;
  for (;;) {
    // The end of a command waits as a signal until it is read, so one that
    // comes between this look and the wait below is not slept through.
    int status = 0;
    const pid_t done = waitpid(child_, &status, WNOHANG);
    if (done < 0 && errno == EINTR) continue;
    if (done == child_ || done < 0) {
      // Gone without a word (not ours to wait for any more): nothing to tell.
      ended_ = done == child_ ? number_of_end(status) : 0;
      child_ = 0;
      return *ended_;
    }
    if (Clock::now() >= until) return 0;
    if (hook_) hook_();
    wait_(-1, milliseconds_left(until));
  }
}

ErrorNumber RealPrinter::check() {
  return child_ == 0 ? 0 : command_end(std::chrono::milliseconds(0));
}

ErrorNumber RealPrinter::close_job(bool wait) {
  ErrorNumber result = 0;
  if (fd_ >= 0) {
    const int rc = ::close(fd_);
    fd_ = -1;
    // A file system that reports a write it could not make only now.
    if (rc != 0 && errno != EINTR && wait && child_ == 0) result = err::device_fault;
  }
  if (child_ != 0) {
    const ErrorNumber ended = wait ? command_end(close_wait_) : 0;
    // Still at work: it finishes the job on its own.
    if (child_ != 0) {
      left_.push_back(child_);
      child_ = 0;
    }
    if (result == 0) result = ended;
  } else if (wait && ended_ && result == 0) {
    result = *ended_;
  }
  ended_.reset();
  return result;
}

void RealPrinter::reap_left() {
  std::erase_if(left_, [](pid_t child) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    return done == child || (done < 0 && errno != EINTR);
  });
}

}  // namespace loramenu::host
