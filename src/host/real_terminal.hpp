// The terminal: the controlling one, or without one (setsid) the terminal
// on standard input or output. Opened once at start, put into raw mode,
// given the frames, and given back with the settings it had on every way
// out, also from a signal or a crash. Without a terminal the program runs
// headless and nothing is drawn.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "console/terminal_output.hpp"
#include "host/descriptor.hpp"

// Marks code that runs in a crash signal's handler. The thread sanitizer
// runs such a handler at once, also in the middle of its own bookkeeping;
// instrumented, the handler would wait for a lock the interrupted code
// holds, and the crash would hang instead of ending the program.
#define LORAMENU_CRASH_PATH __attribute__((no_sanitize("thread")))

namespace loramenu::host {

// Why a terminal of this type (TERM, null when unset) and size cannot show
// the screen, or null when it can: one that says it cannot move the cursor
// (dumb), or one that says nothing at all, neither its type nor its size.
const char* cannot_draw_on(const char* term, TerminalSize size);

class RealTerminal final : public TerminalOutput {
 public:
  RealTerminal();
  ~RealTerminal() override;
  RealTerminal(const RealTerminal&) = delete;
  RealTerminal& operator=(const RealTerminal&) = delete;

  bool attached() const override { return fd_ && !gone_; }
  // In one write with what the last take-back still owes the terminal;
  // held back instead, once a hand-over has been prepared.
  void write(std::string_view bytes) override;
  // As last asked of the terminal: asked again after a resize, a stop or a
  // command, the only times it can change unseen.
  TerminalSize size() const override;
  unsigned resize_count() const override { return resizes_; }
  void prepare_hand_over() override { holding_ = true; }

  int fd() const { return fd_.get(); }
  // No terminal at all was found: the program runs headless.
  bool found() const { return static_cast<bool>(fd_); }
  void note_resize() {
    ++resizes_;
    size_known_ = false;
  }
  // The terminal has gone away (a hang-up, or it answers only with errors).
  void note_gone() { gone_ = true; }

  // Raw mode; the first frame hides the cursor itself. Started in the
  // background, the program is stopped here until it is in the foreground,
  // as job control expects.
  void take_over();
  // The settings found at start, the cursor shown with its default shape,
  // colours reset. Done at most once per take-over.
  void give_back();
  // Before a command: the frame held since prepare_hand_over() goes out
  // with the colours reset and the cursor shown, in the shape the program
  // gave it, in one write; then the settings found at start.
  void hand_to_command();
  // After a command: raw mode again; every mode a command may have left
  // behind is put back to what the program draws with by the first frame
  // that follows, in the same write.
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
  void write_now(std::string_view bytes);

  Descriptor fd_;
  // The program's controlling terminal, so job control applies: a
  // foreground process group, stops for background access.
  bool controlling_ = false;
  bool raw_ = false;
  bool gone_ = false;
  unsigned resizes_ = 0;
  mutable TerminalSize size_{};
  mutable bool size_known_ = false;
  // Owed to the terminal before the next frame since the last take-back:
  // the modes that whoever had it meanwhile may have changed, put back.
  std::string owed_;
  // A hand-over is prepared: frames wait in held_ to go out with it.
  bool holding_ = false;
  std::string held_;
};

}  // namespace loramenu::host
