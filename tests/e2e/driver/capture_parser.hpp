// The screen of a tmux pane as a test reads it: cells with their glyphs
// and colours as PC colour numbers, parsed from `capture-pane -p -e -N`,
// and pictures of rows compared with blocks of text. The colours' meaning
// comes from the one SGR parser (support/sgr.hpp); the pane itself is
// tmux_session's.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace loramenu::testing {

// One screen cell as the terminal shows it. Colours are PC colour numbers
// (foreground 0-15, background 0-7, bright backgrounds as 8-15), -1 for the
// terminal's default colour, -2 for a colour that has no PC number. A blank
// cell shows only its background: its foreground and blink are whatever the
// terminal had, and the comparisons of the tests leave them out.
struct Cell {
  std::string glyph = " ";
  int fg = -1;
  int bg = -1;
  bool blink = false;
  bool bold = false;
  bool reverse = false;
  // The colour came as 24-bit RGB; fg or bg is the PC colour of its value.
  bool fg_rgb = false;
  bool bg_rgb = false;
  // Drawn from the DEC special graphics set: the glyph is the letter sent,
  // which the terminal shows as a line, a stipple or a sign.
  bool graphics = false;
  // The capture gave this cell. tmux's capture stops after a line's last
  // written cell; what follows was only erased, and its background is what
  // the tmux session reads from its own client, or -1 where it could not.
  bool from_capture = false;

  bool blank() const { return glyph == " "; }
};

enum class Layer { Foreground, Background, Blink };

// The letter a picture uses for a colour: k b g c r m y w for 0-7, the
// capitals for 8-15, '.' for the default colour, '?' for anything else.
// Pictures of the foreground and of blink show a blank cell as '-'.
char colour_letter(int colour);

class Screen {
 public:
  Screen() = default;
  Screen(int cols, int rows);

  int cols() const { return cols_; }
  int rows() const { return rows_; }
  // 1-based row and column; out of range throws.
  const Cell& at(int row, int col) const;
  Cell& at(int row, int col);

  std::string row_text(int row) const;
  std::string text_at(int row, int col, int length) const;
  // Rows first_row..last_row as a picture, one character per cell.
  std::vector<std::string> picture(int first_row, int last_row, Layer layer) const;
  std::vector<std::string> picture(int first_row, int last_row,
                                   const std::function<char(const Cell&)>& letter) const;
  // Text, background and foreground pictures with a ruler: what a failure
  // message shows.
  std::string dump() const;

  // 1-based, as the program counts.
  int cursor_row = 1;
  int cursor_col = 1;
  bool cursor_visible = true;

 private:
  int cols_ = 0;
  int rows_ = 0;
  std::vector<Cell> cells_;
};

// Parses the output of `capture-pane -p -e -N`: one line per row, SGR state
// carried from each line into the next. Rows or cells the capture lacks stay
// blank in the default colours.
Screen parse_capture(std::string_view capture, int cols, int rows);

// Compares rows from first_row on with a block of lines (a leading newline is
// dropped, so a raw string can start on its own line). Text rows are compared
// without trailing spaces; pictures exactly.
::testing::AssertionResult rows_match(const Screen& screen, int first_row, std::string_view block);
::testing::AssertionResult picture_matches(const Screen& screen, int first_row, Layer layer,
                                           std::string_view block);
::testing::AssertionResult picture_matches(const Screen& screen, int first_row,
                                           const std::function<char(const Cell&)>& letter,
                                           std::string_view block);

}  // namespace loramenu::testing
