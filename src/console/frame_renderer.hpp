// Turns the screen model into terminal bytes, as few as it can. It keeps the
// frame it last sent and sends only the cells a person would see change: a
// blank cell is only its background, so its foreground and blink are never
// set. Runs of blanks are left to an erase (the clear at start, ED to the
// end of the screen, EL to the end of a row, ECH inside one) once the
// background it paints with is set, on a terminal that erases in it; the
// cursor goes by the cheapest of CR, CR LF, CUF, CUD, CUU, CUP or rewriting
// the unchanged cells in between. A line feed goes out only after a
// carriage return and never from the last row, so nothing ever scrolls,
// and autowrap is never relied on. For a terminal that is not UTF-8 it
// sends 7-bit bytes only, the line glyphs through the DEC special graphics
// set. Colours go out as the 16 ANSI ones, where the terminal takes them as
// the VGA's own RGB values, or on a terminal without colours as bold,
// reverse and blink. Every escape sequence of a frame, and of handing the
// terminal to plain text, is made here; where the bytes go is the
// console's business.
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

// How colours go out: as the terminal's 16 ANSI colours, in its own palette,
// as the exact VGA values in 24-bit RGB, or not at all, for a terminal
// without colours or a user who wants none: bold, reverse video and blink
// as a PC monochrome display shows the attributes.
enum class ColourDepth { Ansi16, Rgb24, Monochrome };

// What the renderer believes the terminal's cursor and pen are.
struct TerminalState {
  int row = 0;  // 0: not known
  int col = 0;  // 0: not known; 81: after the last column, its wrap pending
  int fg = -1;  // PC colour; -1: not known, or the terminal's own
  int bg = -1;
  int blink = -1;     // 0 or 1; -1: not known
  int graphics = -1;  // the DEC set is chosen: 1, ASCII: 0, not known: -1
};

struct CursorView {
  int row = 1;
  int col = 1;
  CursorShape shape = CursorShape::Hidden;
  // A hidden cursor is left at (row, col) all the same: the last frame
  // before the program ends puts it where the shell goes on.
  bool park = false;
};

class FrameRenderer {
 public:
  // The least a terminal must have to show the screen: rows 1 to 24. Row 25
  // is drawn where the terminal has it.
  static constexpr int least_cols = TextScreen::cols;
  static constexpr int least_rows = TextScreen::rows - 1;

  // The bytes that bring the terminal from the last frame to this one.
  // Rows outside `maybe_changed` are taken to hold what they held at the
  // last frame, when it was of the same screen.
  std::string render(const TextScreen& screen, CursorView cursor, TerminalSize size,
                     RowSet maybe_changed = all_rows);
  // Forget what the terminal shows: the next frame paints every cell.
  void invalidate();
  void set_encoding(GlyphEncoding encoding) { encoding_ = encoding; }
  void set_colour_depth(ColourDepth depth) {
    depth_ = depth;
    looks_known_ = 0;  // a monochrome look is folded from the model's cells
  }
  // A terminal that erases in its own colours rather than in the
  // background set (GNU screen as it starts) has every blank written.
  void set_erase_in_colour(bool erases) { erase_in_colour_ = erases; }

  // The notice shown instead of the screen on a terminal too small for it.
  static std::string too_small_notice(TerminalSize size);

  // The bytes that hand the terminal over to plain text written from the
  // console's cursor at (row, col), in the terminal's own colours. The
  // frame is forgotten: what the text does to it is not known.
  std::string release_to_text(int row, int col);
  // The bytes that blank the last row of the screen in the terminal's own
  // colours and leave the cursor where it was.
  static std::string blank_last_row_keeping_cursor();

 private:
  using Frame = std::array<std::array<Cell, TextScreen::cols>, TextScreen::rows>;
  // The looks of the model's rows brought up to date in target_, of those
  // in `maybe_changed` and those not looked at yet; the rows whose cells
  // changed since they were last looked at come back. Only those can
  // differ from what was last sent.
  RowSet update_looks(const TextScreen& screen, RowSet maybe_changed);

  std::string render_notice(TerminalSize size);
  // The cursor put where the view wants it and shown or hidden, after the
  // cells; `drew` tells whether any cell changed under it.
  void place_cursor(std::string& out, CursorView cursor, int rows, bool drew);

  // What a person sees of each cell, as last sent: a blank cell keeps only
  // its background.
  Frame front_{};
  // What a person would see of each cell of the model, and the model's
  // cells it was made from, for the rows in looks_known_: a row whose
  // cells are as they were needs no look again.
  Frame target_{};
  Frame model_{};
  RowSet looks_known_ = 0;
  bool valid_ = false;  // front_ is what the terminal shows
  TerminalState terminal_;
  TerminalSize size_{};  // the size the last frame was drawn for
  CursorShape shape_ = CursorShape::Hidden;
  bool shape_known_ = false;
  GlyphEncoding encoding_ = GlyphEncoding::Utf8;
  ColourDepth depth_ = ColourDepth::Ansi16;
  bool erase_in_colour_ = true;
  bool small_ = false;  // the notice is on the terminal
  TerminalSize notice_size_{};
};

}  // namespace loramenu
