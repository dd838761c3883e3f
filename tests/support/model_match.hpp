// Whether a terminal shows the screen model: every cell in its glyph and
// colours, and the cursor as the console wants it. The rules are what a
// person at the terminal could tell apart, so an output trick that looks
// the same passes and one that does not is named cell by cell. The terminal
// itself is libvterm_terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "console/frame_renderer.hpp"
#include "console/text_screen.hpp"
#include "support/libvterm_terminal.hpp"

namespace loramenu::testing {

struct MatchRules {
  // The glyph each character code must show as, in UTF-8.
  std::function<std::string(std::uint8_t code)> glyph;
  // How colours must arrive: as the first 16 palette entries, as the
  // VGA's own RGB values, or not at all, as a PC monochrome display shows
  // them: a bright foreground bold, a background other than black in
  // reverse, in the terminal's own colours.
  enum class Colours { Palette16, VgaRgb, Monochrome } colours = Colours::Palette16;
  // Differing cells written out in full; the rest are only counted.
  int cells_reported = 8;
};

// The glyphs of the PC character set, as the renderer draws them in UTF-8.
std::string cp437_glyph_utf8(std::uint8_t code);

// Empty when the terminal shows the model. Otherwise the number of cells
// that differ and the first few of them, the model's side and the
// terminal's, then any difference of the cursor.
//
// A cell matches when its glyph is the one the rules give for its code,
// one column wide and plain (no bold, underline, reverse or other font),
// with the model's background; when the glyph is not blank its foreground
// and blink must match too (on a blank cell they cannot be seen, so a
// renderer may leave them as they fall). Rows the terminal does not have
// are not compared; cells beyond the model's 80 x 25 must be blank, in the
// terminal's own background. The cursor must be hidden or shown as the
// view says, and where shown be at the view's position (column 81 shows at
// 80), steady, in its shape; on row 25 of a 24-row terminal it is hidden.
std::string differences_from_model(const LibvtermTerminal& terminal, const TextScreen& model,
                                   const CursorView& cursor, const MatchRules& rules = {});

}  // namespace loramenu::testing
