#include "host/real_system.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>

#include "host/environment.hpp"
#include "host/signals.hpp"
#include "host/spawn_setup.hpp"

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

std::vector<std::string> RealSystem::environment() const { return environment_entries(); }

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
  SignalsIgnored(const SignalsIgnored&) = delete;
  SignalsIgnored& operator=(const SignalsIgnored&) = delete;

 private:
  struct sigaction int_ {};
  struct sigaction quit_ {};
};

// Waits in the key reader, which sees to what comes meanwhile, for at most
// the time given or until done() holds; done() is asked before every wait.
template <typename Done>
void wait_in_reader(KeyReader& reader, std::chrono::milliseconds most, Done done) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + most;
  for (auto now = Clock::now(); now < until && !done(); now = Clock::now())
    reader.wait(
        static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count()));
}

}  // namespace

void RealSystem::pause() {
  // Keys typed meanwhile are read, as they come, for the flush that
  // follows; a request to end the program cuts it short.
  wait_in_reader(reader_, std::chrono::milliseconds(200),
                 [this] { return reader_.termination_signal() != 0; });
}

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
  reader_.look();
  // With no one to continue it, a kiosk's menu does not stop.
  if (reader_.take_stop_request() && stop_can_be_handed_on()) {
    stop_like_a_job(terminal_);
    // The continue that ended our own stop is no news: seen at once, and
    // dropped.
    reader_.wait(0);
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

bool RealSystem::wait_for_command(pid_t child, pid_t job) {
  for (;;) {
    // The end of a command waits as a signal until it is read, so one that
    // comes between this look and the wait below is not slept through.
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG | WUNTRACED);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return true;  // not ours to wait for any more
    if (done == child && WIFSTOPPED(status)) {
      const int stop = WSTOPSIG(status);
      // Stopped for touching the terminal before it was handed over: it
      // has it now.
      if (job > 0 && (stop == SIGTTIN || stop == SIGTTOU)) {
        terminal_.give_foreground(job);
        kill(-job, SIGCONT);
        continue;
      }
      // Where nothing would continue the program, handing the stop on
      // would freeze the terminal for good: a stop from the keyboard is
      // undone at once and the wait goes on; one sent from outside
      // (SIGSTOP) is for its sender to undo.
      if (!stop_can_be_handed_on()) {
        if (stop != SIGSTOP) kill(job > 0 ? -job : child, SIGCONT);
        continue;
      }
      // Stopped by job control: stop with it, so that the shell sees the
      // job stopped, and continue it with us.
      kill(getpid(), SIGSTOP);
      if (job > 0) terminal_.give_foreground(job);
      kill(job > 0 ? -job : child, SIGCONT);
      continue;
    }
    if (done == child) return true;
    // A hang-up has been passed on to the command; one that ignores it
    // would keep the program waiting for ever, its terminal gone.
    if (reader_.termination_signal() == SIGHUP) {
      reap_soon(child);
      return false;
    }
    reader_.wait();
  }
}

void RealSystem::reap_soon(pid_t child) {
  // A command that ends with the hang-up, as most do, ends before the
  // program and is not left behind unreaped; one that ignores it is left
  // to itself after a moment no one will notice.
  wait_in_reader(reader_, std::chrono::milliseconds(50), [child] {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    return done == child || (done < 0 && errno != EINTR);
  });
}

StartResult RealSystem::run_program(const std::vector<std::string>& argv) {
  keep_command_ends();
  // From before the terminal is given back until the command has ended,
  // the interrupt and quit keys belong to the command.
  std::optional<SignalsIgnored> ignored(std::in_place);
  reader_.pause();
  terminal_.hand_to_command();

  const std::vector<char*> args = spawn_arguments(argv);

  SpawnSetup setup;
  short flags = setup.give_default_signals();
  // The command is a job of its own, with the terminal's foreground: the
  // keyboard's signals reach it and not us, and a signal passed on reaches
  // everything it started, not only the interpreter.
  const bool own_group = terminal_.attached();
  if (own_group) {
    posix_spawnattr_setpgroup(setup.attr(), 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(setup.attr(), flags);

  pid_t child = 0;
  const int rc = posix_spawn(&child, args[0], nullptr, setup.attr(), args.data(), environ);
  if (rc != 0) {
    ignored.reset();
    terminal_.take_back();
    reader_.resume();
    return (rc == ENOMEM || rc == EAGAIN) ? StartResult::NoMemory : StartResult::Failed;
  }
  const pid_t job = own_group ? child : 0;
  if (job > 0) {
    note_command_group(job);
    terminal_.give_foreground(job);
  }
  reader_.set_child(job > 0 ? -job : child);
  const bool ended = wait_for_command(child, job);
  // Blocked, an interrupt that came while they were ignored still waits to
  // be read: the reader drops it with the command's other signals.
  ignored.reset();
  reader_.set_child(0);
  note_command_group(0);
  if (job > 0) terminal_.give_foreground(getpgrp());
  if (!ended) {
    // Hung up: the program goes, the command is left to its hang-up. The
    // terminal stays with its settings from start, and the key reader
    // stays away from it.
    terminal_.give_back_from_command();
    return StartResult::Ran;
  }
  terminal_.take_back();
  reader_.resume();
  return StartResult::Ran;
}

}  // namespace loramenu::host
