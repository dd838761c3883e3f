#include "host/real_system.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace loramenu::host {

RealSystem::RealSystem(RealTerminal& terminal, KeyReader& reader)
    : terminal_(terminal), reader_(reader) {}

void RealSystem::standard_output(std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t size = bytes.size();
  while (size > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

bool RealSystem::standard_streams_are_console() const {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

std::vector<std::string> RealSystem::environment() const {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
  return entries;
}

void RealSystem::pause() { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }

namespace {

// While the command runs the program ignores interrupt and quit signals,
// as system(3) does: they are the command's to act on. The command gets
// every signal at its default.
class SignalsIgnored {
 public:
  SignalsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &int_);
    sigaction(SIGQUIT, &ignore, &quit_);
  }
  ~SignalsIgnored() {
    sigaction(SIGINT, &int_, nullptr);
    sigaction(SIGQUIT, &quit_, nullptr);
  }

 private:
  struct sigaction int_ {};
  struct sigaction quit_ {};
};

}  // namespace

namespace {

// Stops this process as job control does, the terminal given back first;
// returns once the shell has continued it.
void stop_like_a_job(RealTerminal& terminal) {
  terminal.give_back();
  kill(getpid(), SIGSTOP);
  terminal.take_back();
  terminal.note_resize();  // the screen is not ours any more: paint it again
}

}  // namespace

void RealSystem::handle_pending_signals() {
  if (reader_.take_stop_request()) {
    stop_like_a_job(terminal_);
    reader_.take_continued();
  }
  // Continued after a stop from outside: the terminal may have been changed
  // meanwhile, and taking it back resets its modes and colours under the
  // renderer, whose resize may already be drawn: paint it all again.
  if (reader_.take_continued()) {
    terminal_.take_back();
    terminal_.note_resize();
  }
}

namespace {

// The terminal's foreground goes to a process group; a change made from a
// group that is not in the foreground would stop us with SIGTTOU.
void give_foreground(int fd, pid_t group) {
  if (fd < 0) return;
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  while (tcsetpgrp(fd, group) != 0 && errno == EINTR) {
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

StartResult RealSystem::run_program(const std::vector<std::string>& argv) {
  // From before the terminal is given back until after it is taken again,
  // the interrupt and quit keys belong to the command.
  SignalsIgnored ignored;
  reader_.pause();
  terminal_.hand_to_command();

  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, empty;
  sigfillset(&defaults);
  sigdelset(&defaults, SIGKILL);
  sigdelset(&defaults, SIGSTOP);
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &empty);
  // The command is a job of its own, with the terminal's foreground: the
  // keyboard's signals reach it and not us, and a signal passed on reaches
  // everything it started, not only the interpreter.
  const int terminal = terminal_.attached() ? terminal_.fd() : -1;
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (terminal >= 0) {
    posix_spawnattr_setpgroup(&attr, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attr, flags);

  StartResult result = StartResult::Ran;
  {
    pid_t child = 0;
    const int rc = posix_spawn(&child, args[0], nullptr, &attr, args.data(), environ);
    if (rc != 0) {
      result = (rc == ENOMEM || rc == EAGAIN) ? StartResult::NoMemory : StartResult::Failed;
    } else {
      const pid_t job = terminal >= 0 ? child : 0;
      if (job > 0) give_foreground(terminal, job);
      reader_.set_child(job > 0 ? -job : child);
      for (;;) {
        int status = 0;
        const pid_t done = waitpid(child, &status, WUNTRACED);
        if (done < 0 && errno == EINTR) continue;
        if (done == child && WIFSTOPPED(status)) {
          const int stop = WSTOPSIG(status);
          // Stopped for touching the terminal before it was handed over:
          // it has it now.
          if (job > 0 && (stop == SIGTTIN || stop == SIGTTOU)) {
            give_foreground(terminal, job);
            kill(-job, SIGCONT);
            continue;
          }
          // Stopped by job control: stop with it, so that the shell sees
          // the job stopped, and continue it with us.
          kill(getpid(), SIGSTOP);
          if (job > 0) give_foreground(terminal, job);
          kill(job > 0 ? -job : child, SIGCONT);
          continue;
        }
        break;
      }
      reader_.set_child(0);
      if (job > 0) give_foreground(terminal, getpgrp());
    }
  }
  posix_spawnattr_destroy(&attr);

  terminal_.take_back();
  reader_.resume();
  return result;
}

}  // namespace loramenu::host
