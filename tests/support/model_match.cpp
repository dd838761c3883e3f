/*
 * Compares what a real terminal emulator shows with the screen model and describes each kind of
 * mismatch in words. differences_from_model checks the cells both have, then the terminal's cells
 * outside the screen, then the cursor, and returns an empty string when all agree. The rules
 * choose how colours are expected to arrive, what glyph stands for a code and how many differing
 * cells are written out. The small helpers above it word the two sides alike, so that a report can
 * be read across.
 */
#include "support/model_match.hpp"

#include <algorithm>

#include "console/cp437.hpp"

namespace loramenu::testing {

namespace {

std::string position(int row, int col) {
  return "(" + std::to_string(row) + "," + std::to_string(col) + ")";
}

std::string quoted(const std::string& glyph) { return "'" + glyph + "'"; }

// Attribute 0x9E on an A reads 'A' 14 on 1 blinking: low four bits the foreground, the next three
// the background, the top bit blinking.
std::string model_side(const std::string& glyph, std::uint8_t attr) {
  std::string text =
      quoted(glyph) + " " + std::to_string(attr & 15) + " on " + std::to_string((attr >> 4) & 7);
  if (attr & 0x80) text += " blinking";
  return text;
}

// Only the form asked for counts: with VgaRgb a palette index gives -1 even if it looks the same.
// Monochrome goes by index too, but uses this only to word a report.
int pc_colour(const EmulatorColour& colour, MatchRules::Colours form) {
  return form == MatchRules::Colours::VgaRgb ? colour.pc_from_rgb() : colour.pc_from_index();
}

// A colour as the PC number it stands for, or as what the terminal holds
// when it stands for none.
std::string colour_name(const EmulatorColour& colour, MatchRules::Colours form) {
  const int pc = pc_colour(colour, form);
  return pc >= 0 ? std::to_string(pc) : "(" + colour.describe() + ")";
}

std::string terminal_side(const EmulatorCell& cell, MatchRules::Colours form) {
  std::string text =
      quoted(cell.glyph) + " " + colour_name(cell.fg, form) + " on " + colour_name(cell.bg, form);
  if (cell.blink) text += " blinking";
  if (cell.bold) text += " bold";
  if (cell.reverse) text += " reverse";
  if (cell.other_decoration) text += " decorated";
  if (cell.erased) text += " erased";
  if (cell.width != 1) text += " width " + std::to_string(cell.width);
  return text;
}

std::string cursor_text(bool visible, int row, int col, const std::string& shape) {
  if (!visible) return "hidden";
  return shape + " at " + position(row, col);
}

// The comparison of cursors matches these names against want_shape, so "block" and "underline"
// must stay the same in both places.
std::string shape_name(EmulatorCursorShape shape) {
  switch (shape) {
    case EmulatorCursorShape::Block: return "block";
    case EmulatorCursorShape::Underline: return "underline";
    case EmulatorCursorShape::Bar: return "bar";
  }
  return "?";
}

}  // namespace

std::string cp437_glyph_utf8(std::uint8_t code) { return std::string(cp437_utf8(code)); }

std::string differences_from_model(const LibvtermTerminal& terminal, const TextScreen& model,
                                   const CursorView& cursor, const MatchRules& rules) {
  // Too few columns ends the comparison at once, while too few rows does not: a shorter terminal
  // is compared over the rows it has.
  if (terminal.cols() < TextScreen::cols)
    return "the terminal is " + std::to_string(terminal.cols()) + " columns wide, narrower than " +
           "the screen";
  const auto glyph_of = rules.glyph ? rules.glyph : cp437_glyph_utf8;

  int differing = 0;
  std::string cells;
  auto differs = [&](int r, int c, const std::string& expected, const EmulatorCell& shown) {
    // Counted before the limit is applied, so the total stays true: 12 differences with a limit of
    // 10 give "12 cells differ, the first 10:".
    if (++differing > rules.cells_reported) return;
    cells += "\n  " + position(r, c) + " model " + expected + " | terminal " +
             terminal_side(shown, rules.colours);
  };

  const int rows = std::min(terminal.rows(), TextScreen::rows);
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= TextScreen::cols; ++c) {
      const Cell& cell = model.cell(r, c);
      const EmulatorCell shown = terminal.cell(r, c);
      const std::string glyph = glyph_of(cell.code);
      bool same;
      if (rules.colours == MatchRules::Colours::Monochrome) {
        // A plain blank shows neither boldness nor blinking, a reversed
        // one its boldness as a brighter block.
        const bool reverse = (cell.attr & 0x70) != 0;
        same = shown.glyph == glyph && shown.width == 1 && !shown.other_decoration &&
               shown.fg.kind == EmulatorColour::Kind::Default &&
               shown.bg.kind == EmulatorColour::Kind::Default && shown.reverse == reverse;
        if (same && (glyph != " " || reverse)) same = shown.bold == ((cell.attr & 8) != 0);
        if (same && glyph != " ") same = shown.blink == ((cell.attr & 0x80) != 0);
      } else {
        // The background is compared even under a blank, where it shows; foreground and blinking
        // only matter when there is a glyph. Bold counts as a difference, so a bright foreground
        // must arrive as a colour from 8 to 15.
        same = shown.glyph == glyph && shown.width == 1 && !shown.decorated() &&
               pc_colour(shown.bg, rules.colours) == ((cell.attr >> 4) & 7);
        if (same && glyph != " ")
          same = pc_colour(shown.fg, rules.colours) == (cell.attr & 15) &&
                 shown.blink == ((cell.attr & 0x80) != 0);
      }
      if (!same) differs(r, c, model_side(glyph, cell.attr), shown);
    }
  }
  // Beyond the screen the terminal stays blank in its own colours: no
  // erase of ours reaches there.
  for (int r = 1; r <= terminal.rows(); ++r) {
    // On rows the screen covers, the check starts just right of it; on rows below, at column 1.
    // For an 80 by 25 screen in a 100 by 30 terminal that is columns 81 to 100, then all of rows
    // 26 to 30.
    for (int c = r <= TextScreen::rows ? TextScreen::cols + 1 : 1; c <= terminal.cols(); ++c) {
      const EmulatorCell shown = terminal.cell(r, c);
      if (shown.glyph != " " || shown.decorated() || shown.bg.kind != EmulatorColour::Kind::Default)
        differs(r, c, "blank in the terminal's own colours (beyond the screen)", shown);
    }
  }

  std::string report;
  if (differing > 0) {
    report = std::to_string(differing) + (differing == 1 ? " cell differs" : " cells differ");
    if (differing > rules.cells_reported)
      report += ", the first " + std::to_string(rules.cells_reported);
    report += ":" + cells;
  }

  // A terminal of 24 rows has no cell for a cursor on row 25: it hides it.
  const bool visible = cursor.shape != CursorShape::Hidden && cursor.row <= terminal.rows();
  // A model cursor past the last column is expected on the last one, where a terminal holds it.
  const int col = std::min(cursor.col, TextScreen::cols);
  const int row = cursor.row;
  const std::string want_shape = cursor.shape == CursorShape::Underline ? "underline" : "block";
  // When the cursor should be hidden, being hidden is enough and its place and shape are ignored.
  // When visible, it must also be steady, so a blinking one differs even in the right place.
  const bool cursor_same =
      terminal.cursor_visible() == visible &&
      (!visible ||
       (terminal.cursor_row() == row && terminal.cursor_col() == col &&
        shape_name(terminal.cursor_shape()) == want_shape && !terminal.cursor_blinking()));
  if (!cursor_same) {
    // The line break goes in only after a cell report, so a cursor mismatch alone gives a single
    // line.
    if (!report.empty()) report += "\n";
    report += "cursor: model " + cursor_text(visible, row, col, "steady " + want_shape) +
              " | terminal " +
              cursor_text(terminal.cursor_visible(), terminal.cursor_row(), terminal.cursor_col(),
                          std::string(terminal.cursor_blinking() ? "blinking " : "steady ") +
                              shape_name(terminal.cursor_shape()));
  }
  return report;
}

}  // namespace loramenu::testing
