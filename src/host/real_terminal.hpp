// The terminal: the controlling one, or without one (setsid) the terminal
// on standard input or output. Opened once at start, put into raw mode,
// given the frames, and given back with the settings it had on every way
// out, also from a signal or a crash. Without a terminal the program runs
// headless and nothing is drawn.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string_view>

#include "console/terminal_output.hpp"
#include "host/descriptor.hpp"

// Marks code that runs in a crash signal's handler. The thread sanitizer
// runs such a handler at once, also in the middle of its own bookkeeping;
// instrumented, the handler would wait for a lock the interrupted code
// holds, and the crash would hang instead of ending the program.
#define LORAMENU_CRASH_PATH __attribute__((no_sanitize("thread")))

namespace loramenu::host {

class RealTerminal final : public TerminalOutput {
 public:
  RealTerminal();
  ~RealTerminal() override;
  RealTerminal(const RealTerminal&) = delete;
  RealTerminal& operator=(const RealTerminal&) = delete;

  bool attached() const override { return fd_ && !gone_.load(); }
  void write(std::string_view bytes) override;
  TerminalSize size() const override;
  unsigned resize_count() const override { return resizes_.load(); }

  int fd() const { return fd_.get(); }
  // No terminal at all was found: the program runs headless.
  bool found() const { return static_cast<bool>(fd_); }
  // The terminal is the program's controlling terminal, so job control
  // applies: a foreground process group, stops for background access.
  bool controlling() const { return controlling_; }
  void note_resize() { resizes_.fetch_add(1); }
  // The terminal has gone away (a hang-up, or it answers only with errors).
  void note_gone() { gone_.store(true); }
  bool gone() const { return gone_.load(); }

  // Raw mode, cursor hidden, the screen cleared once.
  void take_over();
  // The settings found at start, the cursor shown with its default shape,
  // colours reset. Done at most once per take-over.
  void give_back();
  // Before a command: the settings found at start and the colours reset,
  // the cursor shown in the shape the program gave it.
  void hand_to_command();
  // After a command: raw mode again, and every mode a command may have left
  // behind put back to what the program draws with.
  void take_back();
  // The program leaves while the command still runs (a hang-up it
  // ignores): the settings found at start and a visible cursor once more,
  // whatever the command has made of them.
  void give_back_from_command();
  // Gives the terminal's foreground to a process group (the command's, or
  // the program's own back). Nothing on a terminal that is not the
  // controlling one: there is no foreground there to give.
  void give_foreground(pid_t group);

  // Async-signal-safe: the foreground back from a command that holds it,
  // then the settings found at start and a visible cursor.
  LORAMENU_CRASH_PATH static void emergency_restore();

 private:
  Descriptor fd_;
  bool controlling_ = false;
  bool raw_ = false;
  std::atomic<bool> gone_{false};
  std::atomic<unsigned> resizes_{0};
};

}  // namespace loramenu::host
