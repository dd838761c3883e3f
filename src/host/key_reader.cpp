#include "host/key_reader.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/signals.hpp"

namespace loramenu::host {

KeyReader::KeyReader(Keyboard& keyboard, RealTerminal& terminal, int input_fd)
    : keyboard_(keyboard), terminal_(terminal), input_fd_(input_fd) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    wake_read_.reset(ends[0]);
    wake_write_.reset(ends[1]);
  }
}

KeyReader::~KeyReader() { stop(); }

void KeyReader::start() {
  if (thread_.joinable()) return;
  keyboard_.set_reader_hook([this] { poke(); });
  thread_ = std::thread([this] { run(); });
}

void KeyReader::poke() {
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = ::write(wake_write_.get(), &byte, 1);
}

void KeyReader::stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  poke();
  if (thread_.joinable()) thread_.join();
}

void KeyReader::pause() {
  std::unique_lock lock(mutex_);
  if (!thread_.joinable()) return;
  pause_ = true;
  poke();
  changed_.wait(lock, [&] { return paused_ || stop_; });
}

void KeyReader::resume() {
  {
    std::lock_guard lock(mutex_);
    pause_ = false;
  }
  poke();
}

void KeyReader::set_child(pid_t child) {
  child_.store(child);
  // A request that came as the command started may have found no command
  // to pass it to yet. Told twice, a command ends as it would once.
  if (const int signo = termination_.load(); signo != 0 && child != 0) kill(child, signo);
}

unsigned KeyReader::command_news() const {
  std::lock_guard lock(news_mutex_);
  return news_count_;
}

void KeyReader::wait_for_command_news(unsigned seen) {
  std::unique_lock lock(news_mutex_);
  news_.wait(lock, [&] { return news_count_ != seen; });
}

void KeyReader::tell_command_news() {
  {
    std::lock_guard lock(news_mutex_);
    ++news_count_;
  }
  news_.notify_all();
}

void KeyReader::terminate(int signo) {
  if (signo == SIGHUP) terminal_.note_gone();
  termination_.store(signo);
  if (const pid_t child = child_.load(); child != 0) {
    kill(child, signo);
    // A stopped command would not see the hang-up until continued.
    if (signo == SIGHUP) kill(child, SIGCONT);
  }
  keyboard_.wake();
  tell_command_news();
}

void KeyReader::handle_signal(int signo) {
  switch (signo) {
    case SIGINT: keyboard_.break_pressed(); break;
    case SIGWINCH:
      terminal_.note_resize();
      keyboard_.wake(Wake::Resize);
      break;
    // Signals whose default would end the program with the terminal left
    // raw end it with the terminal given back instead.
    case SIGTERM:
    case SIGHUP:
    case SIGQUIT:
    case SIGUSR1:
    case SIGUSR2:
    case SIGALRM: terminate(signo); break;
    case SIGTSTP:
      // While a command runs, it is the command's stop; the wait for it
      // sees the stop and follows.
      if (child_.load() == 0) {
        stop_request_.store(true);
        keyboard_.wake();
      }
      break;
    case SIGCONT:
      continued_.store(true);
      terminal_.note_resize();
      keyboard_.wake();
      break;
    case SIGCHLD: tell_command_news(); break;
    default: break;
  }
}

void KeyReader::read_terminal() {
  char bytes[4096];
  const ssize_t n = ::read(terminal_.fd(), bytes, sizeof bytes);
  if (n > 0) {
    // Fed in small slices: the decoder makes room for a key per byte, and a
    // burst of held-down keys fed whole would leave the heap that much
    // larger for good. How the bytes are split does not change the keys,
    // and the slices of a read stay one read for the keyboard.
    constexpr std::size_t slice = 64;
    for (std::size_t at = 0; at < static_cast<std::size_t>(n); at += slice) {
      const std::size_t size = std::min(slice, static_cast<std::size_t>(n) - at);
      keyboard_.keys_read(decoder_.feed({bytes + at, size}), at > 0 || read_was_full_);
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
    keyboard_.input_byte(byte);
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    input_done_ = true;
    keyboard_.input_ended();
  }
}

void KeyReader::run() {
  receive_piped_signals();
  const int signals = signal_pipe();
  for (;;) {
    bool paused;
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
      paused = pause_;
      if (paused != paused_) {
        paused_ = paused;
        changed_.notify_all();
      }
    }
    pollfd fds[4];
    nfds_t count = 0;
    fds[count++] = {wake_read_.get(), POLLIN, 0};
    const nfds_t signal_slot = count;
    if (signals >= 0) fds[count++] = {signals, POLLIN, 0};
    // The terminal is watched even when it is not read (a command owns it,
    // or the keyboard is full and the kernel keeps the keys): its going
    // away is news either way.
    nfds_t terminal_slot = 99, input_slot = 99;
    bool reading_terminal = false;
    if (terminal_.attached()) {
      reading_terminal = !paused && keyboard_.has_room();
      terminal_slot = count;
      fds[count++] = {terminal_.fd(), static_cast<short>(reading_terminal ? POLLIN : 0), 0};
    }
    if (!paused && input_fd_ >= 0 && !input_done_ && keyboard_.input_wanted()) {
      input_slot = count;
      fds[count++] = {input_fd_, POLLIN, 0};
    }
    // A lone ESC is told from the start of a sequence by the silence after
    // it. While the keyboard is full the rest of a sequence waits unread in
    // the kernel: that is no silence.
    const bool held_back = !paused && terminal_slot < count && !reading_terminal;
    const int timeout = decoder_.waiting() && !held_back ? KeyDecoder::escape_timeout_ms : -1;
    const int ready = ::poll(fds, count, timeout);
    if (ready < 0) continue;
    if (ready == 0) {
      keyboard_.keys_read(decoder_.flush(), true);
      continue;
    }
    if (fds[0].revents) {
      char drain[64];
      while (::read(wake_read_.get(), drain, sizeof drain) > 0) {
      }
    }
    if (signal_slot < count && fds[signal_slot].revents) {
      unsigned char signos[64];
      ssize_t n;
      while ((n = ::read(signals, signos, sizeof signos)) > 0)
        for (ssize_t i = 0; i < n; ++i) handle_signal(signos[i]);
    }
    if (terminal_slot < count && fds[terminal_slot].revents) {
      if (reading_terminal)
        read_terminal();
      else if (fds[terminal_slot].revents & (POLLHUP | POLLERR | POLLNVAL))
        terminate(SIGHUP);
    }
    if (input_slot < count && fds[input_slot].revents) read_input();
  }
}

}  // namespace loramenu::host
