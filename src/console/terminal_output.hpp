// Where the frames go: the terminal, or nowhere when there is none. The
// console writes to it; the real one is host/real_terminal, and tests keep
// the bytes.
#pragma once

#include <string_view>

namespace loramenu {

struct TerminalSize {
  int cols = 0;  // 0: not known; the screen is taken to fit
  int rows = 0;
};

class TerminalOutput {
 public:
  virtual ~TerminalOutput() = default;
  // False when the program runs headless: nothing is drawn.
  virtual bool attached() const = 0;
  virtual void write(std::string_view bytes) = 0;
  virtual TerminalSize size() const = 0;
  // Goes up by one each time the terminal reports a resize.
  virtual unsigned resize_count() const = 0;
  // A command is about to be handed the terminal: the frame presented now
  // may wait to go out with the hand-over, in one write.
  virtual void prepare_hand_over() {}
};

}  // namespace loramenu
