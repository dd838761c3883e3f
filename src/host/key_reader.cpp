#include "host/key_reader.hpp"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "host/signals.hpp"

namespace loramenu::host {

namespace {
// How often a busy program looks in on the terminal and the signals: soon
// enough for a person or a signal, seldom enough to cost nothing.
constexpr auto look_interval = std::chrono::milliseconds(5);
}  // namespace

KeyReader::KeyReader(Keyboard& keyboard, RealTerminal& terminal, int input_fd, int signal_fd)
    : keyboard_(keyboard), terminal_(terminal), input_fd_(input_fd), signal_fd_(signal_fd) {}

KeyReader::~KeyReader() { stop(); }

void KeyReader::start() {
  keyboard_.news.set_sleeper([this] { wait(); });
  // The first wait looks soon enough.
  looked_ = Clock::now();
}

void KeyReader::stop() { keyboard_.news.set_sleeper(nullptr); }

void KeyReader::set_child(pid_t child) {
  if (child == 0) see_to_signals();
  child_ = child;
  // A request that came as the command started found no command to pass
  // it to yet. Told twice, a command ends as it would once.
  if (termination_ != 0 && child != 0) kill(child, termination_);
}

void KeyReader::resume() {
  paused_ = false;
  read_terminal_now();
}

void KeyReader::read_terminal_now() {
  if (!terminal_.attached()) return;
  pollfd p{terminal_.fd(), POLLIN, 0};
  while (keyboard_.keys.has_room() && ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) &&
         terminal_.attached())
    read_terminal();
}

bool KeyReader::take_stop_request() { return std::exchange(stop_request_, false); }

bool KeyReader::take_continued() { return std::exchange(continued_, false); }

void KeyReader::terminate(int signo) {
  if (signo == SIGHUP) terminal_.note_gone();
  termination_ = signo;
  if (child_ != 0) {
    kill(child_, signo);
    // A stopped command would not see the hang-up until continued.
    if (signo == SIGHUP) kill(child_, SIGCONT);
  }
  keyboard_.news.wake();
}

void KeyReader::handle_signal(int signo) {
  // Ignored when the program started, as under nohup: ignored still.
  if (signo != SIGCHLD && ignored_from_start(signo)) return;
  switch (signo) {
    case SIGINT:
      if (child_ == 0) keyboard_.news.break_pressed();
      break;
    case SIGWINCH:
      terminal_.note_resize();
      keyboard_.news.wake(Wake::Resize);
      break;
    case SIGQUIT:
      if (child_ != 0) break;
      [[fallthrough]];
    // Signals whose default would end the program with the terminal left
    // raw end it with the terminal given back instead.
    case SIGTERM:
    case SIGHUP:
    case SIGUSR1:
    case SIGUSR2:
    case SIGALRM: terminate(signo); break;
    case SIGTSTP:
      // While a command runs, it is the command's stop; the wait for it
      // sees the stop and follows.
      if (child_ == 0) {
        stop_request_ = true;
        keyboard_.news.wake();
      }
      break;
    case SIGCONT:
      continued_ = true;
      terminal_.note_resize();
      keyboard_.news.wake();
      break;
    case SIGCHLD:
      // The wait for a command looks again by itself; a program that sleeps
      // wakes, since a print command that ended early is a failure for it.
      if (child_ == 0) keyboard_.news.wake();
      break;
    default: break;
  }
}

void KeyReader::see_to_signals() {
  int signos[16];
  const int n = take_signals(signos, 16);
  for (int i = 0; i < n; ++i) handle_signal(signos[i]);
}

void KeyReader::read_terminal() {
  // A read of a few dozen keys at most: while paced presses of it wait,
  // nothing more is read, so the rest of a flood waits in the kernel and
  // not in the keyboard. A read cut here goes on as the same read.
  char bytes[256];
  const ssize_t n = ::read(terminal_.fd(), bytes, sizeof bytes);
  if (n > 0) {
    bytes_at_ = Clock::now();
    // Fed in small slices: the decoder makes room for a key per byte, and a
    // burst of held-down keys fed whole would leave the heap that much
    // larger for good. How the bytes are split does not change the keys,
    // and the slices of a read stay one read for the keyboard.
    constexpr std::size_t slice = 64;
    for (std::size_t at = 0; at < static_cast<std::size_t>(n); at += slice) {
      const std::size_t size = std::min(slice, static_cast<std::size_t>(n) - at);
      keyboard_.arrows.keys_read(decoder_.feed({bytes + at, size}), at > 0 || read_was_full_);
    }
    read_was_full_ = static_cast<std::size_t>(n) == sizeof bytes;
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    // The terminal is gone: nothing more will come from it.
    terminate(SIGHUP);
  }
}

void KeyReader::read_input() {
  // One byte, and only when the program waits for it: the rest of the input
  // belongs to whoever reads it next, a command perhaps.
  unsigned char byte = 0;
  const ssize_t n = ::read(input_fd_, &byte, 1);
  if (n > 0) {
    keyboard_.keys.input_byte(byte);
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    input_done_ = true;
    keyboard_.keys.input_ended();
  }
}

void KeyReader::look() {
  if (Clock::now() - looked_ >= look_interval) poll_once(0);
}

void KeyReader::wait(int timeout_ms) { poll_once(timeout_ms); }

void KeyReader::wait_writable(int fd, int timeout_ms) {
  // A reader gone or a device in error ends the wait too: the write that
  // follows says why.
  pollfd out{fd, POLLOUT, 0};
  poll_once(timeout_ms, fd < 0 ? nullptr : &out);
}

void KeyReader::poll_once(int timeout_ms, pollfd* extra) {
  pollfd fds[4];
  nfds_t count = 0;
  constexpr nfds_t none = 4;
  nfds_t signal_slot = none, terminal_slot = none, input_slot = none;
  if (signal_fd_ >= 0) {
    signal_slot = count;
    fds[count++] = {signal_fd_, POLLIN, 0};
  }
  // The terminal is watched even when it is not read (a command owns it,
  // or the keyboard is full and the kernel keeps the keys): its going away
  // is news either way.
  bool reading_terminal = false;
  if (terminal_.attached()) {
    reading_terminal = !paused_ && keyboard_.keys.has_room();
    terminal_slot = count;
    fds[count++] = {terminal_.fd(), static_cast<short>(reading_terminal ? POLLIN : 0), 0};
  }
  if (!paused_ && input_fd_ >= 0 && !input_done_ && keyboard_.keys.input_wanted()) {
    input_slot = count;
    fds[count++] = {input_fd_, POLLIN, 0};
  }
  nfds_t extra_slot = none;
  if (extra != nullptr) {
    extra_slot = count;
    fds[count++] = {extra->fd, extra->events, 0};
    extra->revents = 0;
  }
  // A lone ESC is told from the start of a sequence by the silence after
  // it. While the keyboard is full the rest of a sequence waits unread in
  // the kernel: that is no silence.
  const bool escape_pending = reading_terminal && decoder_.waiting();
  bool silent_long_enough = false;
  if (escape_pending) {
    const auto quiet = Clock::now() - bytes_at_;
    const auto left = std::chrono::milliseconds(KeyDecoder::escape_timeout_ms) - quiet;
    const int left_ms = static_cast<int>(
        std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
    if (timeout_ms < 0 || left_ms <= timeout_ms) {
      timeout_ms = left_ms;
      silent_long_enough = true;
    }
  }
  const int ready = ::poll(fds, count, timeout_ms);
  looked_ = Clock::now();
  if (ready < 0) return;  // a signal came: the next look sees it
  if (extra_slot != none) extra->revents = fds[extra_slot].revents;
  if (ready == 0) {
    if (silent_long_enough) keyboard_.arrows.keys_read(decoder_.flush(), true);
    return;
  }
  // Keys before signals: what was typed before a break request is in the
  // buffer when the request is acted on.
  if (terminal_slot != none && fds[terminal_slot].revents) {
    if (reading_terminal)
      read_terminal();
    else if (fds[terminal_slot].revents & (POLLHUP | POLLERR | POLLNVAL))
      terminate(SIGHUP);
  }
  if (input_slot != none && fds[input_slot].revents) read_input();
  if (signal_slot != none && fds[signal_slot].revents) see_to_signals();
}

}  // namespace loramenu::host
