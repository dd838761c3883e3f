/*
 * Turns the escape-coded text of a captured pane into a grid of cells, and compares rows of that
 * grid with blocks written in a test. parse_capture walks the bytes line by line, folds colour
 * sequences into one pen and stamps that pen on the cells it writes. The matchers reduce rows of
 * cells to strings, either the glyphs or one letter per cell, and hand them with the expected
 * lines to compare_block, which reports a mismatch with a dump of the whole screen. Rows and
 * columns count from 1, and Screen::at shifts them to the flat vector.
 */
#include "e2e/driver/capture_parser.hpp"

#include <algorithm>
#include <stdexcept>

#include "e2e/driver/test_files.hpp"
#include "support/sgr.hpp"

namespace loramenu::testing {

namespace {

// A final newline ends the last line and opens no further one: "a\nb\n" and "a\nb" both give two
// lines, while "a\n\nb" keeps its empty middle line. Empty text gives no lines.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      if (start < text.size()) lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A block written as a raw string: the first newline only starts the block.
std::vector<std::string> block_lines(std::string_view block) {
  if (!block.empty() && block.front() == '\n') block.remove_prefix(1);
  return split_lines(block);
}

// Code points that join the glyph before them and take no cell of their own: combining marks,
// variation selectors and the zero width joiner.
bool is_combining(unsigned long cp) {
  return (cp >= 0x300 && cp <= 0x36F) || (cp >= 0x20D0 && cp <= 0x20FF) ||
         (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0x200D;
}

std::string ruler(int cols) {
  // Three spaces stand over the two-character row label and the bar that numbered puts before a
  // line, so each digit falls above its cell.
  std::string tens = "   ";
  std::string units = "   ";
  for (int c = 1; c <= cols; ++c) {
    // Only every tenth column gets a tens digit, and it wraps: column 20 shows 2 over 0, column
    // 100 shows 0 over 0.
    tens += c % 10 == 0 ? static_cast<char>('0' + (c / 10) % 10) : ' ';
    units += static_cast<char>('0' + c % 10);
  }
  return tens + "\n" + units + "\n";
}

std::string numbered(int row, const std::string& line) {
  std::string label = std::to_string(row);
  // Pads rows 1 to 9 so that their bars line up with those of rows 10 to 99. The bars also make
  // trailing spaces visible.
  if (label.size() < 2) label.insert(0, " ");
  return label + "|" + line + "|\n";
}

::testing::AssertionResult compare_block(const Screen& screen, int first_row,
                                         const std::vector<std::string>& actual,
                                         const std::vector<std::string>& expected,
                                         std::string_view kind) {
  bool same = actual.size() == expected.size();
  // The sizes are known to be equal when this loop runs, so one index serves both lists.
  for (std::size_t i = 0; same && i < actual.size(); ++i) same = actual[i] == expected[i];
  if (same) return ::testing::AssertionSuccess();
  std::string report = std::string(kind) + " differs from row " + std::to_string(first_row) +
                       " on ('>' marks a differing row):\n";
  const std::size_t n = std::max(actual.size(), expected.size());
  for (std::size_t i = 0; i < n; ++i) {
    // The conditional yields a temporary string, which the const reference keeps alive until the
    // end of this turn of the loop.
    const std::string& want = i < expected.size() ? expected[i] : std::string("<no row>");
    const std::string& got = i < actual.size() ? actual[i] : std::string("<no row>");
    const char mark = want == got ? ' ' : '>';
    const int row = first_row + static_cast<int>(i);
    report += std::string(1, mark) + " expected " + numbered(row, want);
    report += std::string(1, mark) + " actual   " + numbered(row, got);
  }
  return ::testing::AssertionFailure() << report << "\nwhole screen:\n" << screen.dump();
}

}  // namespace

char colour_letter(int colour) {
  constexpr const char* letters = "kbgcrmywKBGCRMYW";
  if (colour == -1) return '.';
  // The index is the PC colour number: 4 gives r, and its bright form 12 gives R.
  if (colour >= 0 && colour < 16) return letters[colour];
  return '?';
}

// Cells start with the defaults of Cell, and they keep them wherever a capture gives nothing.
Screen::Screen(int cols, int rows)
    : cols_(cols), rows_(rows), cells_(static_cast<std::size_t>(cols * rows)) {}

const Cell& Screen::at(int row, int col) const {
  if (row < 1 || row > rows_ || col < 1 || col > cols_)
    throw std::out_of_range("no cell at row " + std::to_string(row) + ", column " +
                            std::to_string(col));
  // With 80 columns, row 2 column 1 is index 80.
  return cells_[static_cast<std::size_t>((row - 1) * cols_ + (col - 1))];
}

Cell& Screen::at(int row, int col) {
  // The range check stays in the const overload alone. Casting const away is allowed because this
  // object is not const here.
  return const_cast<Cell&>(static_cast<const Screen&>(*this).at(row, col));
}

std::string Screen::row_text(int row) const { return text_at(row, 1, cols_); }

// The length counts cells, not bytes, so the string is longer than it when glyphs take several
// bytes. A run past the right edge is cut short there.
std::string Screen::text_at(int row, int col, int length) const {
  std::string text;
  for (int c = col; c < col + length && c <= cols_; ++c) text += at(row, c).glyph;
  return text;
}

std::vector<std::string> Screen::picture(int first_row, int last_row,
                                         const std::function<char(const Cell&)>& letter) const {
  std::vector<std::string> lines;
  // Gives no lines when last_row is below first_row, as happens when picture_matches is asked
  // about a row under the screen.
  for (int r = first_row; r <= last_row; ++r) {
    std::string line;
    for (int c = 1; c <= cols_; ++c) line += letter(at(r, c));
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Screen::picture(int first_row, int last_row, Layer layer) const {
  return picture(first_row, last_row, [layer](const Cell& cell) {
    switch (layer) {
      case Layer::Foreground: return cell.blank() ? '-' : colour_letter(cell.fg);
      case Layer::Background: return colour_letter(cell.bg);
      case Layer::Blink: break;
    }
    return cell.blank() ? '-' : cell.blink ? 'B' : '.';
  });
}

std::string Screen::dump() const {
  std::string text = "screen " + std::to_string(cols_) + " x " + std::to_string(rows_) +
                     ", cursor at row " + std::to_string(cursor_row) + " column " +
                     std::to_string(cursor_col) + (cursor_visible ? ", shown" : ", hidden") + "\n";
  // A default-made Screen has no cells to draw, so its dump ends after the size and the cursor.
  if (rows_ == 0) return text;
  text += "text:\n" + ruler(cols_);
  for (int r = 1; r <= rows_; ++r) text += numbered(r, row_text(r));
  text += "background (k b g c r m y w = 0-7, capitals 8-15, . default):\n";
  const std::vector<std::string> bg = picture(1, rows_, Layer::Background);
  for (int r = 1; r <= rows_; ++r) text += numbered(r, bg[static_cast<std::size_t>(r - 1)]);
  text += "foreground (- a blank cell, which shows none):\n";
  const std::vector<std::string> fg = picture(1, rows_, Layer::Foreground);
  for (int r = 1; r <= rows_; ++r) text += numbered(r, fg[static_cast<std::size_t>(r - 1)]);
  const std::vector<std::string> blink = picture(1, rows_, Layer::Blink);
  // The blink picture appears only when some cell with a glyph blinks, which keeps the usual
  // report short.
  if (std::any_of(blink.begin(), blink.end(),
                  [](const std::string& line) { return line.find('B') != std::string::npos; })) {
    text += "blink:\n";
    for (int r = 1; r <= rows_; ++r) text += numbered(r, blink[static_cast<std::size_t>(r - 1)]);
  }
  return text;
}

Screen parse_capture(std::string_view capture, int cols, int rows) {
  Screen screen(cols, rows);
  // The pen lives outside the row loop, so a colour set on one line still holds on the next.
  Pen pen;
  // capture-pane -e marks a run of cells from the DEC graphics set with SO
  // before it and SI after it; neither takes a cell.
  bool graphics = false;
  const std::vector<std::string> lines = split_lines(capture);
  for (int r = 1; r <= rows && r <= static_cast<int>(lines.size()); ++r) {
    const std::string& line = lines[static_cast<std::size_t>(r - 1)];
    int col = 0;  // the last cell written
    std::size_t i = 0;
    while (i < line.size()) {
      const auto byte = static_cast<unsigned char>(line[i]);
      if (byte == 0x0e || byte == 0x0f) {
        graphics = byte == 0x0e;
        ++i;
        continue;
      }
      if (byte == 0x1b) {
        if (i + 1 < line.size() && line[i + 1] == '[') {
          // A CSI sequence runs to its first byte from 0x40 to 0x7e. Only those ending in m reach
          // the pen: ESC [1;31m passes on "1;31". An unfinished sequence uses up the rest of the
          // line.
          std::size_t end = i + 2;
          while (end < line.size() && !(line[end] >= 0x40 && line[end] <= 0x7e)) ++end;
          if (end < line.size() && line[end] == 'm')
            apply_sgr(pen, std::string_view(line).substr(i + 2, end - i - 2));
          i = end + 1;
        } else if (i + 1 < line.size() && line[i + 1] == ']') {
          // An OSC sequence ends at BEL or at ESC with a backslash. Its text must be skipped
          // whole, or it would be written into cells.
          std::size_t end = i + 2;
          while (end < line.size() && line[end] != '\a' &&
                 !(line[end] == 0x1b && end + 1 < line.size() && line[end + 1] == '\\'))
            ++end;
          // Steps over two bytes for ESC with a backslash and one for BEL. Without a terminator, i
          // lands past the end and the line is done.
          i = end + (end < line.size() && line[end] == 0x1b ? 2 : 1);
        } else {
          i += 2;
        }
        continue;
      }
      // The lead byte gives the length and the top bits of the code point. For E2 94 80 the length
      // is 3 and cp goes from 0x02 through 0x94 to 0x2500.
      std::size_t length = 1;
      unsigned long cp = byte;
      if (byte >= 0xf0) {
        length = 4;
        cp = byte & 0x07u;
      } else if (byte >= 0xe0) {
        length = 3;
        cp = byte & 0x0fu;
      } else if (byte >= 0xc0) {
        length = 2;
        cp = byte & 0x1fu;
      }
      // A character cut off by the end of the line is read from the bytes that are there, so the
      // loop below stays inside the line.
      length = std::min(length, line.size() - i);
      for (std::size_t k = 1; k < length; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3fu);
      const std::string glyph = line.substr(i, length);
      i += length;
      // With no cell written yet on this row there is nothing to join, so the mark falls through
      // and takes a cell itself.
      if (is_combining(cp) && col > 0) {
        screen.at(r, col).glyph += glyph;
        continue;
      }
      if (++col > cols) break;
      Cell& cell = screen.at(r, col);
      cell.glyph = glyph;
      // The cell copies the pen as it stands now, so a later sequence changes only the cells after
      // it.
      cell.fg = pen.fg;
      cell.bg = pen.bg;
      cell.blink = pen.blink;
      cell.bold = pen.bold;
      cell.reverse = pen.reverse;
      cell.fg_rgb = pen.fg_rgb;
      cell.bg_rgb = pen.bg_rgb;
      cell.graphics = graphics;
      cell.from_capture = true;
    }
  }
  return screen;
}

::testing::AssertionResult rows_match(const Screen& screen, int first_row, std::string_view block) {
  const std::vector<std::string> expected_raw = block_lines(block);
  std::vector<std::string> expected;
  std::vector<std::string> actual;
  for (std::size_t i = 0; i < expected_raw.size(); ++i) {
    expected.push_back(trim_right(expected_raw[i]));
    const int row = first_row + static_cast<int>(i);
    // row_text would throw for a row below the screen, so such a row gets a placeholder and shows
    // up in the report instead.
    actual.push_back(row <= screen.rows() ? trim_right(screen.row_text(row)) : "<no row>");
  }
  return compare_block(screen, first_row, actual, expected, "text");
}

::testing::AssertionResult picture_matches(const Screen& screen, int first_row,
                                           const std::function<char(const Cell&)>& letter,
                                           std::string_view block) {
  const std::vector<std::string> expected = block_lines(block);
  // Stops at the bottom of the screen, since picture would throw below it. On 25 rows, a
  // three-line block from row 24 yields two pictures against three lines, and the unequal sizes
  // fail the comparison.
  const int last_row = std::min(screen.rows(), first_row + static_cast<int>(expected.size()) - 1);
  return compare_block(screen, first_row, screen.picture(first_row, last_row, letter), expected,
                       "picture");
}

::testing::AssertionResult picture_matches(const Screen& screen, int first_row, Layer layer,
                                           std::string_view block) {
  const std::vector<std::string> expected = block_lines(block);
  // An empty block puts last_row before first_row, so both lists are empty and compare as equal.
  const int last_row = std::min(screen.rows(), first_row + static_cast<int>(expected.size()) - 1);
  const char* name = layer == Layer::Foreground   ? "foreground"
                     : layer == Layer::Background ? "background"
                                                  : "blink";
  return compare_block(screen, first_row, screen.picture(first_row, last_row, layer), expected,
                       name);
}

}  // namespace loramenu::testing
