// The loop that owns terminal input, run on the program's own thread: one
// poll over the terminal, redirected standard input and the signals. It
// decodes the keys that come and hands them to the keyboard, as long as the
// keyboard has room for them, and turns signals into keyboard events,
// termination requests and news of a command. The keyboard sleeps in it;
// between waits the program looks in at every step, so that what comes
// while it draws or reads is seen there. While a command owns the terminal
// it reads nothing from it, so that it never takes a key meant for the
// command; it still sees the terminal go away.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <chrono>

#include "console/key_decoder.hpp"
#include "console/keyboard.hpp"
#include "host/real_terminal.hpp"

namespace loramenu::host {

class KeyReader {
 public:
  // input_fd: redirected standard input to read bytes from, or -1.
  // signal_fd: the descriptor signals are read from, or -1.
  KeyReader(Keyboard& keyboard, RealTerminal& terminal, int input_fd, int signal_fd);
  ~KeyReader();
  KeyReader(const KeyReader&) = delete;
  KeyReader& operator=(const KeyReader&) = delete;

  // The keyboard sleeps in this loop from now on, until stop().
  void start();
  void stop();
  // While a command owns the terminal, nothing is read from it or from
  // standard input; keys wait in the kernel for whoever reads next.
  void pause() { paused_ = true; }
  // The keys the command left unread are read at once, while no arrow is
  // trapped: typed to the command, they are ordinary keys, whatever the
  // menu traps by the time it reads them.
  void resume();

  // What has come, seen to without waiting: the signals, and the keys the
  // terminal holds. Cheap enough for every step: it looks at most every few
  // milliseconds, which is still at once for anything a person does.
  void look();
  // One wait of the poll, until something comes or timeout_ms pass (-1:
  // no end). While paused, only signals and the terminal's end wake it.
  void wait(int timeout_ms = -1);
  // The same wait, also until fd takes bytes (the printer). With fd -1 it
  // is a wait alone.
  void wait_writable(int fd, int timeout_ms);

  // The signal that asked the program to end, or 0.
  int termination_signal() const { return termination_; }
  // While a command runs, termination requests are passed on to it: a
  // process, or a process group as a negative number (as kill takes it);
  // the interrupt, quit and stop signals are the command's, and the
  // program drops them, as system(3) ignores them. One request that came
  // just before is passed on at once; with 0, the signals that came while
  // the command ran are seen to first.
  void set_child(pid_t child);
  // A stop was asked for from outside (SIGTSTP), or the program was
  // continued after a stop it did not make itself (SIGCONT).
  bool take_stop_request();
  bool take_continued();

 private:
  using Clock = std::chrono::steady_clock;

  // extra: one more descriptor to watch, whose revents the poll fills in.
  void poll_once(int timeout_ms, pollfd* extra = nullptr);
  void see_to_signals();
  void handle_signal(int signo);
  void terminate(int signo);
  void read_terminal();
  void read_input();
  // Reads every key the terminal holds now, as far as the keyboard has room.
  void read_terminal_now();

  Keyboard& keyboard_;
  RealTerminal& terminal_;
  int input_fd_;
  int signal_fd_;
  KeyDecoder decoder_;
  // The last look, and the last bytes from the terminal: a held ESC is
  // taken alone after escape_timeout_ms of silence since then.
  Clock::time_point looked_{};
  Clock::time_point bytes_at_{};
  // The last read of the terminal filled the buffer: more was waiting, and
  // the next read goes on with the same keys.
  bool read_was_full_ = false;
  bool paused_ = false;
  bool input_done_ = false;
  int termination_ = 0;
  pid_t child_ = 0;
  bool stop_request_ = false;
  bool continued_ = false;
};

}  // namespace loramenu::host
