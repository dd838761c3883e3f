// Turns the screen model into terminal bytes. It keeps the frame it last
// sent and sends only the cells that differ, each row reached with a cursor
// move and each colour change made only where the attribute changes. It uses
// no erase sequences, no line feeds and never relies on autowrap, so what the
// terminal shows is exactly the cells painted. Where the bytes go is the
// console's business.
#pragma once

#include <array>
#include <string>

#include "console/text_screen.hpp"
#include "host/terminal_output.hpp"

namespace loramenu {

enum class CursorShape { Hidden, Underline, Block };

struct CursorView {
  int row = 1;
  int col = 1;
  CursorShape shape = CursorShape::Hidden;
};

class FrameRenderer {
 public:
  // The bytes that bring the terminal from the last frame to this one.
  std::string render(const TextScreen& screen, CursorView cursor, host::TerminalSize size);
  // Forget what the terminal shows: the next frame paints every cell.
  void invalidate();

  // The notice shown instead of the screen on a terminal too small for it.
  static std::string too_small_notice(host::TerminalSize size);

 private:
  std::string render_notice(host::TerminalSize size);
  void move_to(std::string& out, int row, int col);
  void change_attribute(std::string& out, std::uint8_t attr);

  std::array<std::array<Cell, TextScreen::cols>, TextScreen::rows> front_{};
  bool valid_ = false;     // front_ is what the terminal shows
  bool cleared_ = false;   // the terminal was cleared since the last invalidate
  int attr_ = -1;          // the terminal's colours; -1 unknown
  int row_ = 0, col_ = 0;  // the terminal's cursor; 0 unknown
  CursorShape shape_ = CursorShape::Hidden;
  bool shape_known_ = false;
  bool small_ = false;  // the notice is on the terminal
  host::TerminalSize notice_size_{};
};

}  // namespace loramenu
