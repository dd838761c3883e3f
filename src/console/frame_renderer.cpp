#include "console/frame_renderer.hpp"

#include "console/cp437.hpp"

namespace loramenu {

namespace {

// PC colour number to the ANSI colour index.
constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int foreground_sgr(int attr) {
  const int f = attr & 15;
  return f < 8 ? 30 + ansi[f] : 90 + ansi[f - 8];
}
int background_sgr(int attr) { return 40 + ansi[(attr >> 4) & 7]; }
bool blinks(int attr) { return (attr & 0x80) != 0; }

void append_number(std::string& out, int n) { out += std::to_string(n); }

}  // namespace

void FrameRenderer::invalidate() {
  valid_ = false;
  cleared_ = false;
  attr_ = -1;
  graphics_ = -1;
  row_ = col_ = 0;
  shape_known_ = false;
}

void FrameRenderer::move_to(std::string& out, int row, int col) {
  if (row == row_ && col == col_) return;
  out += "\x1b[";
  if (row != 1 || col != 1) {
    append_number(out, row);
    if (col != 1) {
      out += ';';
      append_number(out, col);
    }
  }
  out += 'H';
  row_ = row;
  col_ = col;
}

void FrameRenderer::change_attribute(std::string& out, std::uint8_t attr) {
  if (attr_ == attr) return;
  out += "\x1b[";
  if (attr_ < 0) {
    out += "0;";
    append_number(out, foreground_sgr(attr));
    out += ';';
    append_number(out, background_sgr(attr));
    if (blinks(attr)) out += ";5";
  } else {
    bool first = true;
    auto part = [&](int n) {
      if (!first) out += ';';
      append_number(out, n);
      first = false;
    };
    if ((attr & 15) != (attr_ & 15)) part(foreground_sgr(attr));
    if ((attr & 0x70) != (attr_ & 0x70)) part(background_sgr(attr));
    if (blinks(attr) != blinks(attr_)) part(blinks(attr) ? 5 : 25);
  }
  out += 'm';
  attr_ = attr;
}

void FrameRenderer::select_graphics(std::string& out, bool graphics) {
  if (graphics_ == (graphics ? 1 : 0)) return;
  out += graphics ? "\x1b(0" : "\x1b(B";
  graphics_ = graphics ? 1 : 0;
}

void FrameRenderer::put_glyph(std::string& out, std::uint8_t code) {
  if (encoding_ == GlyphEncoding::Utf8) {
    out += cp437_utf8(code);
    return;
  }
  const SevenBitGlyph glyph = cp437_seven_bit(code);
  select_graphics(out, glyph.graphics);
  out += glyph.ch;
}

std::string FrameRenderer::too_small_notice(TerminalSize size) {
  return "LORAMENU needs a terminal of 80 x 25; this one is " + std::to_string(size.cols) + " x " +
         std::to_string(size.rows) + ".";
}

std::string FrameRenderer::render_notice(TerminalSize size) {
  if (small_ && size.cols == notice_size_.cols && size.rows == notice_size_.rows) return {};
  std::string out = "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
  if (encoding_ == GlyphEncoding::SevenBit) select_graphics(out, false);
  std::string notice = too_small_notice(size);
  if (size.cols > 0 && notice.size() > static_cast<std::size_t>(size.cols))
    notice.resize(static_cast<std::size_t>(size.cols));
  if (size.rows > 0) out += notice;
  small_ = true;
  notice_size_ = size;
  invalidate();
  shape_ = CursorShape::Hidden;
  shape_known_ = true;
  return out;
}

std::string FrameRenderer::render(const TextScreen& screen, CursorView cursor, TerminalSize size) {
  const bool known = size.cols > 0 && size.rows > 0;
  if (known && (size.cols < TextScreen::cols || size.rows < TextScreen::rows))
    return render_notice(size);

  std::string out;
  if (small_) {
    // Back from the notice: the whole screen again, on a clean terminal.
    small_ = false;
    invalidate();
  }
  // A full repaint starts from a cleared terminal: at start, and whenever
  // something else has written to it (a command, a stop, a resize). Every
  // one of our cells is painted right after, so the colour a terminal
  // erases with never shows; the clear only blanks what lies beyond our
  // 80 x 25, where a command's output would otherwise stay.
  if (!cleared_ && !valid_) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    attr_ = -1;
    row_ = col_ = 1;
    cleared_ = true;
  }

  const bool cursor_shown = shape_known_ && shape_ != CursorShape::Hidden;
  bool hidden_for_drawing = false;
  for (int r = 1; r <= TextScreen::rows; ++r) {
    for (int c = 1; c <= TextScreen::cols; ++c) {
      const Cell& cell = screen.cell(r, c);
      Cell& shown = front_[r - 1][c - 1];
      if (valid_ && shown == cell) continue;
      if (cursor_shown && !hidden_for_drawing) {
        // Keep the cursor out of sight while the cells change under it.
        out += "\x1b[?25l";
        hidden_for_drawing = true;
      }
      move_to(out, r, c);
      change_attribute(out, cell.attr);
      put_glyph(out, cell.code);
      shown = cell;
      // After the last column the terminal's wrap is pending; its cursor
      // position is no longer something to build on.
      if (c == TextScreen::cols)
        row_ = col_ = 0;
      else
        ++col_;
    }
  }
  valid_ = true;
  // Every frame ends in ASCII: what follows it (a text through the console
  // output, the shell after the program) must not come out as lines.
  if (graphics_ == 1) select_graphics(out, false);

  if (cursor.shape == CursorShape::Hidden) {
    const bool shown_before = !shape_known_ || shape_ != CursorShape::Hidden;
    if (shown_before && !hidden_for_drawing) out += "\x1b[?25l";
  } else {
    const int col = cursor.col > TextScreen::cols ? TextScreen::cols : cursor.col;
    move_to(out, cursor.row, col);
    if (!shape_known_ || shape_ != cursor.shape)
      out += cursor.shape == CursorShape::Underline ? "\x1b[4 q" : "\x1b[2 q";
    if (!shape_known_ || shape_ == CursorShape::Hidden || hidden_for_drawing) out += "\x1b[?25h";
  }
  shape_ = cursor.shape;
  shape_known_ = true;
  return out;
}

}  // namespace loramenu
