// A small terminal for tests: it applies the bytes the renderer sends and
// keeps the cells as a terminal would show them. It reads them through the
// output rule (output_rule.hpp), so it understands only the program's own
// sequences and records anything else as a violation, and a test can assert
// that nothing else ever goes out. libvterm_terminal is the real terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/sgr.hpp"

namespace loramenu::testing {

struct TerminalCell {
  std::string glyph = " ";
  int fg = 7;  // PC colour number as the SGR gave it
  int bg = 0;
  bool blink = false;
  bool graphics = false;  // drawn while the DEC special graphics set was chosen
  bool erased = false;    // blank from a clear or an erase, not a written space
  bool bold = false;
  bool reverse = false;  // as written: the colours above are not swapped
  bool operator==(const TerminalCell&) const = default;
};

// What a VT100 draws for a character of its special graphics set ('q' is a
// horizontal line, 'a' the checkerboard), in UTF-8; outside '_' to '~' the
// character itself.
std::string dec_graphics_glyph(char ch);

class VirtualTerminal {
 public:
  VirtualTerminal(int cols = 80, int rows = 25);
  void apply(std::string_view bytes);

  const TerminalCell& cell(int row, int col) const { return cells_[idx(row, col)]; }
  std::string row_text(int row) const;  // UTF-8
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_; }
  bool cursor_visible() const { return visible_; }
  int cursor_shape() const { return shape_; }  // the DECSCUSR number
  int clears() const { return clears_; }
  int bells() const { return bells_; }
  // The DEC special graphics set is chosen (ESC ( 0) for what comes next.
  bool graphics_chosen() const { return graphics_; }
  // Anything that breaks the output rule, and a leaning on autowrap, which
  // the renderer promises never to do: each entry says what and where.
  const std::vector<std::string>& violations() const { return violations_; }

 private:
  std::size_t idx(int row, int col) const {
    return static_cast<std::size_t>((row - 1) * cols_ + (col - 1));
  }
  void put(std::string_view glyph);
  TerminalCell erased() const;

  int cols_, rows_;
  std::vector<TerminalCell> cells_;
  int row_ = 1, col_ = 1;
  bool pending_wrap_ = false;
  Pen pen_;
  bool visible_ = true;
  int shape_ = 0;
  int clears_ = 0;
  int bells_ = 0;
  bool graphics_ = false;
  std::vector<std::string> violations_;
};

}  // namespace loramenu::testing
