// The program's 80 x 25 text screen as a pure model: cells of character code
// and attribute, the cursor, the colour pair and the text window, with the
// writing, clearing and scrolling rules every screen is drawn by. It touches
// no terminal; the frame renderer turns it into bytes, and the console
// decides when.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace loramenu {

struct Cell {
  std::uint8_t code = ' ';
  std::uint8_t attr = 0x07;
  // Both bytes at once: the renderer compares cells by the thousand.
  friend bool operator==(const Cell& a, const Cell& b) {
    std::uint16_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
  }
};

// Rows of cells are compared as bytes.
static_assert(sizeof(Cell) == 2);

// Rows of the screen, the bit r-1 for row r.
using RowSet = std::uint32_t;
constexpr RowSet all_rows = (RowSet{1} << 25) - 1;

enum class Ending { StayOnLine, EndLine };

// Told of each bell, so that it sounds after what was written before it.
class BeepListener {
 public:
  virtual ~BeepListener() = default;
  virtual void beep() = 0;
};

// Told of every glyph a write puts on the screen and of every line end, as
// they happen: the printer echo follows the texts written, not the cells.
// It may throw, once the cell is written: the write stops there.
class WriteListener {
 public:
  virtual ~WriteListener() = default;
  virtual void glyph_written(int row, int col, std::uint8_t code) = 0;
  virtual void line_ended() = 0;
};

class TextScreen {
 public:
  static constexpr int rows = 25;
  static constexpr int cols = 80;

  TextScreen();

  // The eight operations. The first two, and set_window, raise error 5 and
  // change nothing when given arguments out of range.
  void set_cursor(int row, int col);
  void set_colours(int foreground, int background);
  void write_text(std::string_view text, Ending ending);
  void write_integer(long value, Ending ending);
  void clear_window();
  void set_window(int top, int bottom);
  void reset_window();
  void beep();

  // The function-key line on row 25, switched by the line entry.
  void set_function_key_line(bool shown);
  bool function_key_line() const { return fkey_line_; }

  const Cell& cell(int row, int col) const { return cells_[row - 1][col - 1]; }
  // A whole row at once: the renderer compares rows as bytes.
  const std::array<Cell, cols>& row_cells(int row) const { return cells_[row - 1]; }
  // The rows written since the changes were last forgotten (all of them,
  // for a new screen): the others hold what they held then, so that the
  // frame of a key need not look at the rest of the screen.
  RowSet changed_rows() const { return changed_; }
  void forget_changes() { changed_ = 0; }
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_; }
  int window_top() const { return top_; }
  int window_bottom() const { return bottom_; }
  int foreground() const { return fg_; }
  int background() const { return bg_; }
  std::uint8_t attribute() const { return attr_; }

  // Makes one line advance, as a written line end does.
  void line_advance();
  // Writes the code as a printable character whatever it is, by the rules
  // for writing one character: the line editor shows typed control
  // characters as their glyphs, never as actions.
  void put_glyph(std::uint8_t code) { put_printable(code); }
  // Puts the cursor anywhere on the screen, the pending column 81 included,
  // without the checks of set_cursor: the line editor returns it to places
  // its own echo has reached.
  void place_cursor(int row, int col);

  void set_beep_listener(BeepListener* listener) { listener_ = listener; }
  // None by default; only the printer echo listens.
  void set_write_listener(WriteListener* listener) { writes_ = listener; }

  // The text of a row, one byte a cell, for tests and tools.
  std::string row_text(int row) const;

  static std::uint8_t attribute_of(int foreground, int background);
  static std::string format_integer(long value);

 private:
  void write_char(std::uint8_t code);
  void put_printable(std::uint8_t code);
  void scroll_window();
  void blank_row(int row);
  void draw_function_key_line();
  bool inside_window(int row) const { return row >= top_ && row <= bottom_; }
  void mark_changed(int row) { changed_ |= RowSet{1} << (row - 1); }

  std::array<std::array<Cell, cols>, rows> cells_{};
  RowSet changed_ = all_rows;
  int row_ = 1;
  int col_ = 1;  // 81: the last column was filled and the move to the next row waits
  int fg_ = 7;
  int bg_ = 0;
  std::uint8_t attr_ = 0x07;
  int top_ = 1;
  int bottom_ = 24;
  bool fkey_line_ = false;
  BeepListener* listener_ = nullptr;
  WriteListener* writes_ = nullptr;
};

// Writing a text at (row, col): put the cursor there, then write it, ending
// the line unless told otherwise. The colour pair in force is used.
void write_at(TextScreen& screen, int row, int col, std::string_view text,
              Ending ending = Ending::EndLine);

}  // namespace loramenu
