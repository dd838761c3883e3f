// The rule for every byte the program sends its terminal: printable ASCII,
// the bell, glyphs of the PC character set in UTF-8, and the few sequences
// the renderer and the terminal layer make (cursor moves inside 25 x 80:
// CUP, CR, CR LF, CUF, CUD and CUU; the colours they use, the 16 ANSI ones
// or the VGA's 16 in RGB, or bold, reverse and blink without colours; the
// cursor shown, hidden and shaped; the clear, and the erases to the end of
// the screen, of a row and of a few cells; the DEC line set chosen and left
// again by 7-bit output; the modes put back after a command). Nothing a
// file holds can reach the terminal as a control. The one statement of it
// for every layer: the virtual terminal reads the renderer's bytes through
// it, the end-to-end tests hold a recorded session to it. The colours'
// meaning is sgr.hpp's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace loramenu::testing {

enum class PieceKind {
  Text,   // a run of printable ASCII
  Glyph,  // one PC glyph in UTF-8
  Bell,
  CursorMove,  // row and col
  CarriageReturn,
  NextLine,       // CR LF: a line feed goes out only after a carriage return
  CursorForward,  // count cells right, never past column 80
  CursorDown,     // count rows down, never past row 25
  CursorUp,       // count rows up
  Colours,        // parameters, for apply_sgr
  Clear,          // the whole screen
  EraseBelow,     // from the cursor to the end of the screen
  EraseLine,      // from the cursor to the end of its row
  EraseChars,     // count cells from the cursor
  HideCursor,
  ShowCursor,
  CursorShape,  // shape: 0 the terminal's own, 2 block, 4 underline
  Charset,      // graphics: the DEC special graphics set chosen, or ASCII again
  ModesReset,   // what a command may have left set, put back
  Broken,       // outside the rule: problem says how
};

struct OutputPiece {
  PieceKind kind = PieceKind::Broken;
  std::string_view bytes;  // as sent; never empty
  int row = 1;
  int col = 1;
  std::string_view parameters;
  int shape = 0;
  int count = 1;  // CursorForward, CursorDown, EraseChars
  bool graphics = false;
  std::string problem;
};

// The piece that bytes (not empty) begins with.
OutputPiece next_piece(std::string_view bytes);
// The parameters of a sequence, as they stand between its semicolons.
std::vector<std::string_view> split_parameters(std::string_view text);

struct OutputScan {
  std::size_t broken = 0;
  // The first few broken pieces, each with where it is and the bytes round it.
  std::vector<std::string> problems;
  int bells = 0;
  int clears = 0;
  int erases = 0;  // ED from the cursor, EL and ECH
  int modes_resets = 0;
};
OutputScan scan_output(std::string_view bytes);

::testing::AssertionResult follows_output_rule(std::string_view bytes);

}  // namespace loramenu::testing
