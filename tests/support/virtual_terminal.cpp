/*
 * Replays renderer output onto an in-memory grid of cells so that tests can inspect the resulting
 * screen. Each call to apply cuts its bytes into pieces with next_piece, and a piece either writes
 * cells through put, blanks them through erased, or changes the cursor, pen or modes. Cursor, pen,
 * character set and counters carry over between calls, so the order of calls matters. Broken
 * promises are collected as violation texts and processing goes on, so one run can report several.
 */
#include "support/virtual_terminal.hpp"

#include <algorithm>

#include "support/output_rule.hpp"

namespace loramenu::testing {

namespace {

// Bytes as a person reads them: ESC and other controls by name or number.
std::string visible(std::string_view bytes) {
  std::string text;
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    // ESC is tested first because it would otherwise come out as \x1b. A byte such as 0x9b becomes
    // \x9b, high digit first.
    if (byte == 0x1b)
      text += "ESC";
    else if (byte >= 0x20 && byte <= 0x7e)
      text += ch;
    else
      text += "\\x" + std::string(1, "0123456789abcdef"[byte >> 4]) + "0123456789abcdef"[byte & 15];
  }
  return text;
}

// What a VT100 draws for '_' to '~' in its special graphics set.
constexpr const char* dec_graphics[32] = {
    " ", "◆", "▒", "␉", "␌", "␍", "␊", "°", "±", "␤", "␋", "┘", "┐", "┌", "└", "┼",
    "⎺", "⎻", "─", "⎼", "⎽", "├", "┤", "┴", "┬", "│", "≤", "≥", "π", "≠", "£", "·",
};

}  // namespace

std::string dec_graphics_glyph(char ch) {
  // This range check keeps the index within the 32 entries: 'q' is 113 and '_' is 95, so 'q' reads
  // entry 18, the horizontal line.
  if (ch < '_' || ch > '~') return std::string(1, ch);
  return dec_graphics[ch - '_'];
}

VirtualTerminal::VirtualTerminal(int cols, int rows)
    : cols_(cols), rows_(rows), cells_(static_cast<std::size_t>(cols * rows)) {}

std::string VirtualTerminal::row_text(int row) const {
  std::string text;
  for (int c = 1; c <= cols_; ++c) text += cell(row, c).glyph;
  return text;
}

TerminalCell VirtualTerminal::erased() const {
  // An erase paints the background in use, as terminals with background
  // colour erase do; its foreground cannot be seen.
  TerminalCell c;
  c.bg = pen_.bg == default_colour ? 0 : pen_.bg;
  // The flag takes part in operator==, so an erased cell differs from a written space even when
  // glyph and colours match.
  c.erased = true;
  return c;
}

void VirtualTerminal::put(std::string_view glyph) {
  // The wrap happens here, when the next glyph arrives, and not when the last column is filled. On
  // the bottom row nothing scrolls: the glyph goes to column 1 of that same row.
  if (pending_wrap_) {
    // The renderer promises never to lean on autowrap.
    violations_.push_back("autowrap used at row " + std::to_string(row_));
    pending_wrap_ = false;
    col_ = 1;
    if (row_ < rows_) ++row_;
  }
  TerminalCell c;
  // Only single bytes are translated; a multi-byte UTF-8 glyph is stored as it is, even with the
  // graphics set chosen.
  c.glyph = graphics_ && glyph.size() == 1 ? dec_graphics_glyph(glyph[0]) : std::string(glyph);
  c.graphics = graphics_;
  // The terminal's own colours are light grey on black here.
  c.fg = pen_.fg == default_colour ? 7 : pen_.fg;
  c.bg = pen_.bg == default_colour ? 0 : pen_.bg;
  c.blink = pen_.blink;
  c.bold = pen_.bold;
  c.reverse = pen_.reverse;
  cells_[idx(row_, col_)] = c;
  // With 80 columns, the 80th glyph leaves col_ at 80 and only sets the flag, so col_ stays a
  // valid index for idx.
  if (col_ == cols_)
    pending_wrap_ = true;
  else
    ++col_;
}

void VirtualTerminal::apply(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const OutputPiece piece = next_piece(bytes.substr(at));
    // Progress depends on each piece holding at least one byte; an empty one would loop forever.
    at += piece.bytes.size();
    switch (piece.kind) {
      case PieceKind::Text:
        // Text takes one cell per byte, while a Glyph piece takes one cell for its whole byte
        // sequence.
        for (std::size_t i = 0; i < piece.bytes.size(); ++i) put(piece.bytes.substr(i, 1));
        break;
      case PieceKind::Glyph: put(piece.bytes); break;
      case PieceKind::Bell: ++bells_; break;
      case PieceKind::CursorMove:
        // A rejected move leaves the cursor and any pending wrap as they were.
        if (piece.row > rows_ || piece.col > cols_) {
          violations_.push_back("cursor move past this " + std::to_string(cols_) + " x " +
                                std::to_string(rows_) + " terminal");
          break;
        }
        row_ = piece.row;
        col_ = piece.col;
        pending_wrap_ = false;
        break;
      case PieceKind::CarriageReturn:
        col_ = 1;
        pending_wrap_ = false;
        break;
      case PieceKind::NextLine:
        // Never from the last row, where the line feed would scroll.
        if (row_ == rows_) violations_.push_back("a line feed from the last row");
        col_ = 1;
        if (row_ < rows_) ++row_;
        pending_wrap_ = false;
        break;
      case PieceKind::CursorForward:
      case PieceKind::CursorDown:
      case PieceKind::CursorUp:
        // The renderer moves this way only from a cell it knows, never from
        // past the last column, where terminals differ.
        if (pending_wrap_) violations_.push_back("a relative move after the last column");
        pending_wrap_ = false;
        // Moves stop at the edges: 5 forward from column 78 of 80 ends at column 80, with no wrap
        // pending.
        if (piece.kind == PieceKind::CursorForward)
          col_ = std::min(col_ + piece.count, cols_);
        else if (piece.kind == PieceKind::CursorDown)
          row_ = std::min(row_ + piece.count, rows_);
        else
          row_ = std::max(row_ - piece.count, 1);
        break;
      case PieceKind::Colours: apply_sgr(pen_, piece.parameters); break;
      case PieceKind::Clear:
        ++clears_;
        // The cursor stays where it is, and so does a pending wrap.
        for (auto& c : cells_) c = erased();
        break;
      case PieceKind::EraseBelow:
        if (pending_wrap_) violations_.push_back("an erase after the last column");
        pending_wrap_ = false;
        for (int c = col_; c <= cols_; ++c) cells_[idx(row_, c)] = erased();
        for (int r = row_ + 1; r <= rows_; ++r)
          for (int c = 1; c <= cols_; ++c) cells_[idx(r, c)] = erased();
        break;
      case PieceKind::EraseLine:
      case PieceKind::EraseChars: {
        if (pending_wrap_) violations_.push_back("an erase after the last column");
        pending_wrap_ = false;
        // The last column is inclusive: 3 characters from column 10 blank columns 10 to 12. The
        // cursor does not move.
        const int last =
            piece.kind == PieceKind::EraseLine ? cols_ : std::min(cols_, col_ + piece.count - 1);
        for (int c = col_; c <= last; ++c) cells_[idx(row_, c)] = erased();
        break;
      }
      case PieceKind::HideCursor: visible_ = false; break;
      case PieceKind::ShowCursor: visible_ = true; break;
      case PieceKind::CursorShape: shape_ = piece.shape; break;
      case PieceKind::Charset: graphics_ = piece.graphics; break;
      case PieceKind::ModesReset:
        // Cursor visibility and shape are not part of this reset and keep their values.
        pen_ = Pen{};
        graphics_ = false;
        break;
      case PieceKind::Broken:
        violations_.push_back(piece.problem + ": " + visible(piece.bytes));
        break;
    }
  }
}

}  // namespace loramenu::testing
