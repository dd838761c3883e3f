// The thread that owns terminal input: it reads the terminal (and
// redirected standard input), decodes keys and hands them to the keyboard
// the moment they arrive, as long as the keyboard has room for them, and
// turns the signal pipe into keyboard events, termination requests and
// news of the command. It can be paused while a command owns the terminal,
// so that it never takes a key meant for the command; it still sees the
// terminal go away.
#pragma once

#include <sys/types.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "console/key_decoder.hpp"
#include "console/keyboard.hpp"
#include "host/descriptor.hpp"
#include "host/real_terminal.hpp"

namespace loramenu::host {

class KeyReader {
 public:
  // input_fd: redirected standard input to read bytes from, or -1.
  KeyReader(Keyboard& keyboard, RealTerminal& terminal, int input_fd);
  ~KeyReader();
  KeyReader(const KeyReader&) = delete;
  KeyReader& operator=(const KeyReader&) = delete;

  void start();
  void stop();
  // Returns once the thread reads neither the terminal nor standard input.
  void pause();
  void resume();

  // The signal that asked the program to end, or 0.
  int termination_signal() const { return termination_.load(); }
  // While a command runs, termination requests are passed on to it: a
  // process, or a process group as a negative number (as kill takes it).
  // One that came just before is passed on at once.
  void set_child(pid_t child);
  // A count that moves when the command may have changed state (ended,
  // stopped) or the program has been asked to end; the wait for a command
  // sleeps until it moves past what it saw.
  unsigned command_news() const;
  void wait_for_command_news(unsigned seen);
  // A stop was asked for from outside (SIGTSTP), or the program was
  // continued after a stop it did not make itself (SIGCONT).
  bool take_stop_request() { return stop_request_.exchange(false); }
  bool take_continued() { return continued_.exchange(false); }

 private:
  void run();
  void handle_signal(int signo);
  void terminate(int signo);
  void tell_command_news();
  void read_terminal();
  void read_input();
  void poke();

  Keyboard& keyboard_;
  RealTerminal& terminal_;
  int input_fd_;
  // Pokes the thread out of its poll.
  Descriptor wake_read_, wake_write_;
  KeyDecoder decoder_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  mutable std::mutex news_mutex_;
  std::condition_variable news_;
  unsigned news_count_ = 0;
  // The last read of the terminal filled the buffer: more was waiting, and
  // the next read goes on with the same keys.
  bool read_was_full_ = false;
  bool stop_ = false;
  bool pause_ = false;
  bool paused_ = false;
  bool input_done_ = false;
  std::atomic<int> termination_{0};
  std::atomic<pid_t> child_{0};
  std::atomic<bool> stop_request_{false};
  std::atomic<bool> continued_{false};
};

}  // namespace loramenu::host
