// Turns the screen model into terminal bytes. It keeps the frame it last
// sent and sends only the cells that differ, each row reached with a cursor
// move and each colour change made only where the attribute changes. It uses
// no erase sequences, no line feeds and never relies on autowrap, so what the
// terminal shows is exactly the cells painted. For a terminal that is not
// UTF-8 it sends 7-bit bytes only, the line glyphs through the DEC special
// graphics set. Where the bytes go is the console's business.
#pragma once

#include <array>
#include <string>

#include "console/terminal_output.hpp"
#include "console/text_screen.hpp"

namespace loramenu {

enum class CursorShape { Hidden, Underline, Block };

// How glyphs go out: as UTF-8, or as 7-bit bytes for a terminal that takes
// bytes of 0x80 and above as its own controls (C1) or as another character
// set.
enum class GlyphEncoding { Utf8, SevenBit };

struct CursorView {
  int row = 1;
  int col = 1;
  CursorShape shape = CursorShape::Hidden;
};

class FrameRenderer {
 public:
  // The bytes that bring the terminal from the last frame to this one.
  std::string render(const TextScreen& screen, CursorView cursor, TerminalSize size);
  // Forget what the terminal shows: the next frame paints every cell.
  void invalidate();
  void set_encoding(GlyphEncoding encoding) { encoding_ = encoding; }

  // The notice shown instead of the screen on a terminal too small for it.
  static std::string too_small_notice(TerminalSize size);

 private:
  std::string render_notice(TerminalSize size);
  void move_to(std::string& out, int row, int col);
  void change_attribute(std::string& out, std::uint8_t attr);
  void put_glyph(std::string& out, std::uint8_t code);
  void select_graphics(std::string& out, bool graphics);

  std::array<std::array<Cell, TextScreen::cols>, TextScreen::rows> front_{};
  bool valid_ = false;     // front_ is what the terminal shows
  bool cleared_ = false;   // the terminal was cleared since the last invalidate
  int attr_ = -1;          // the terminal's colours; -1 unknown
  int row_ = 0, col_ = 0;  // the terminal's cursor; 0 unknown
  CursorShape shape_ = CursorShape::Hidden;
  bool shape_known_ = false;
  GlyphEncoding encoding_ = GlyphEncoding::Utf8;
  int graphics_ = -1;   // the terminal draws from the DEC set: 1, ASCII: 0, unknown: -1
  bool small_ = false;  // the notice is on the terminal
  TerminalSize notice_size_{};
};

}  // namespace loramenu
