/*
 * Turns written bytes into cells and cursor moves. write_text feeds write_char, which acts on
 * control codes and passes the rest to put_printable; scrolling happens only through line_advance.
 * The column may rest at 81, one past the last cell, until a later write or cursor move settles
 * it. Whatever alters cells after construction must also mark their row changed, or a reader of
 * changed_rows would miss it. Rows and columns count from 1, the arrays from 0.
 */
#include "console/text_screen.hpp"

#include "errors/jumps.hpp"

namespace loramenu {

namespace {
constexpr std::uint8_t bell = 7, tab = 9, line_feed = 10, home = 11, form_feed = 12,
                       carriage_return = 13, right = 28, left = 29, up = 30, down = 31;
}

TextScreen::TextScreen() {
  for (auto& row : cells_) row.fill(Cell{' ', attr_});
}

std::uint8_t TextScreen::attribute_of(int foreground, int background) {
  // Foregrounds from 16 up set the top bit and keep their low four bits, and only three bits of
  // the background count: 20 on 1 gives 4 + 16 + 128, or 0x94.
  return static_cast<std::uint8_t>((foreground & 15) | ((background & 7) << 4) |
                                   (foreground >= 16 ? 0x80 : 0));
}

void TextScreen::set_cursor(int row, int col) {
  // Row 25 is allowed even outside the window, but not while the function-key line occupies it.
  const bool row_ok = (inside_window(row) || row == rows) && !(row == rows && fkey_line_);
  if (col < 1 || col > cols || !row_ok) raise_failure(err::illegal_function_call);
  row_ = row;
  col_ = col;
}

void TextScreen::set_colours(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15)
    raise_failure(err::illegal_function_call);
  fg_ = foreground;
  bg_ = background;
  attr_ = attribute_of(foreground, background);
}

void TextScreen::write_text(std::string_view text, Ending ending) {
  // A text that does not fit on the rest of the row starts on the next one;
  // from column 1 a long text simply wraps.
  const auto length = static_cast<long>(text.size());
  // At column 79 two bytes still fit and three move to the next row. Control codes count towards
  // the length too. At the pending column 81 nothing fits, so only an empty text stays.
  if (col_ > 1 && length > 81 - col_) line_advance();
  for (char c : text) write_char(static_cast<std::uint8_t>(c));
  if (ending == Ending::EndLine) line_advance();
}

std::string TextScreen::format_integer(long value) {
  std::string digits;
  // Negated as unsigned, because the lowest long has no positive counterpart and negating it
  // directly would overflow.
  unsigned long magnitude =
      value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  return (value < 0 ? "-" : " ") + digits + " ";
}

void TextScreen::write_integer(long value, Ending ending) {
  write_text(format_integer(value), ending);
}

void TextScreen::clear_window() {
  for (int r = top_; r <= bottom_; ++r) blank_row(r);
  if (fkey_line_)
    draw_function_key_line();
  else
    blank_row(rows);
  row_ = top_;
  col_ = 1;
}

void TextScreen::set_window(int top, int bottom) {
  const int lowest = fkey_line_ ? rows - 1 : rows;
  if (top < 1 || bottom > lowest || top > bottom) raise_failure(err::illegal_function_call);
  top_ = top;
  bottom_ = bottom;
  row_ = top;
  col_ = 1;
}

void TextScreen::reset_window() {
  top_ = 1;
  bottom_ = fkey_line_ ? rows - 1 : rows;
  row_ = 1;
  col_ = 1;
}

void TextScreen::beep() {
  if (listener_) listener_->beep();
}

void TextScreen::set_function_key_line(bool shown) {
  fkey_line_ = shown;
  if (shown)
    draw_function_key_line();
  else
    blank_row(rows);
}

void TextScreen::place_cursor(int row, int col) {
  row_ = row < 1 ? 1 : (row > rows ? rows : row);
  col_ = col < 1 ? 1 : (col > cols + 1 ? cols + 1 : col);
}

void TextScreen::line_advance() {
  col_ = 1;
  // From row 25 below the window the cursor joins the window's bottom row, so the next test
  // scrolls the window instead of stepping off the screen.
  if (row_ == rows && rows > bottom_) row_ = bottom_;
  if (row_ == bottom_)
    scroll_window();
  else
    ++row_;
  // Told last, since the listener may throw: the cursor and any scroll are already complete by
  // then.
  if (writes_) writes_->line_ended();
}

std::string TextScreen::row_text(int row) const {
  std::string text;
  for (const Cell& c : cells_[row - 1]) text += static_cast<char>(c.code);
  return text;
}

void TextScreen::write_char(std::uint8_t code) {
  switch (code) {
    case bell: beep(); return;
    case tab:
      // At least one space; stops at columns 9, 17, ... 73 and the pending 81.
      do put_printable(' ');
      while ((col_ - 1) % 8 != 0);
      return;
    case line_feed:
    case carriage_return: line_advance(); return;
    case home:
      row_ = top_;
      col_ = 1;
      return;
    case form_feed: clear_window(); return;
    case right:
      if (col_ < cols)
        ++col_;
      else if (inside_window(row_) && row_ != bottom_) {
        ++row_;
        col_ = 1;
      }
      return;
    case left:
      if (col_ > cols)
        col_ = cols;
      else if (col_ > 1)
        --col_;
      else if (inside_window(row_) && row_ != top_) {
        --row_;
        col_ = cols;
      }
      return;
    case up:
      if (inside_window(row_) && row_ > top_) --row_;
      return;
    case down:
      if (inside_window(row_) && row_ < bottom_) ++row_;
      return;
    default: put_printable(code);
  }
}

void TextScreen::put_printable(std::uint8_t code) {
  // The wrap waits for the next glyph, so filling column 80 of the bottom row does not scroll the
  // window by itself.
  if (col_ > cols) line_advance();
  cells_[row_ - 1][col_ - 1] = Cell{code, attr_};
  mark_changed(row_);
  ++col_;
  if (writes_) writes_->glyph_written(row_, col_ - 1, code);
}

void TextScreen::scroll_window() {
  // Going down from the top, each row takes the one below it before that one is overwritten;
  // cells_[r] is row r + 1.
  for (int r = top_; r < bottom_; ++r) {
    cells_[r - 1] = cells_[r];
    mark_changed(r);
  }
  blank_row(bottom_);
}

void TextScreen::blank_row(int row) {
  cells_[row - 1].fill(Cell{' ', attr_});
  mark_changed(row);
}

void TextScreen::draw_function_key_line() {
  // This also marks the row changed, which covers the digits stored directly into its cells below.
  blank_row(rows);
  for (int key = 1; key <= 10; ++key) {
    const std::string number = std::to_string(key);
    const int col = 1 + (key - 1) * 8;
    for (std::size_t i = 0; i < number.size(); ++i)
      cells_[rows - 1][col - 1 + static_cast<int>(i)] =
          Cell{static_cast<std::uint8_t>(number[i]), attr_};
  }
}

void write_at(TextScreen& screen, int row, int col, std::string_view text, Ending ending) {
  screen.set_cursor(row, col);
  screen.write_text(text, ending);
}

}  // namespace loramenu
