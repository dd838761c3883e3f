#include "console/printer_echo.hpp"

#include "console/cp437.hpp"

namespace loramenu {

namespace {

bool is_blank(std::uint8_t code) { return code == ' ' || code == 0 || code == 255; }

// A printer knows nothing of the terminal's line-drawing set: those glyphs
// print as the nearest plain character instead.
char plain_of_graphics(char dec) {
  switch (dec) {
    case 'q': return '-';
    case 'x': return '|';
    case 'j':
    case 'k':
    case 'l':
    case 'm':
    case 'n':
    case 't':
    case 'u':
    case 'v':
    case 'w': return '+';
    case 'a': return '#';
    case '`':
    case '~': return '*';
    case 'o': return '-';
    case 's': return '_';
    case 'f': return 'o';
    case 'g': return '+';
    case 'y': return '<';
    case 'z': return '>';
    case '{': return 'p';
    case '}': return 'L';
    default: return '?';
  }
}

// One code's glyph as the printer gets it, added to the line.
void append_glyph(std::string& line, std::uint8_t code, GlyphEncoding encoding) {
  if (encoding == GlyphEncoding::Utf8) {
    line += cp437_utf8(code);
    return;
  }
  const SevenBitGlyph& seven = cp437_seven_bit(code);
  line += seven.graphics ? plain_of_graphics(seven.ch) : seven.ch;
}

}  // namespace

void PrinterEcho::glyph_written(int row, int col, std::uint8_t code) {
  // The next write has landed on another row: the row before is done.
  if (row_ != 0 && row != row_) send_line();
  row_ = row;
  const auto at = static_cast<std::size_t>(col - 1);
  if (cells_.size() <= at) cells_.resize(at + 1, ' ');
  cells_[at] = static_cast<char>(code);
}

void PrinterEcho::line_ended() { send_line(); }

void PrinterEcho::finish() {
  if (row_ != 0) send_line();
}

void PrinterEcho::discard() {
  cells_.clear();
  row_ = 0;
}

void PrinterEcho::send_line() {
  // Blanks at the end of a row print as nothing; a row of them is an empty
  // line, which keeps the page's shape.
  std::size_t end = cells_.size();
  while (end > 0 && is_blank(static_cast<std::uint8_t>(cells_[end - 1]))) --end;
  std::string line;
  for (std::size_t i = 0; i < end; ++i)
    append_glyph(line, static_cast<std::uint8_t>(cells_[i]), encoding_);
  line += line_end_;
  // Made ready for the next row first: a send that fails leaves nothing half
  // made behind it.
  discard();
  send_(line);
}

}  // namespace loramenu
