#include "console/line_editor.hpp"

#include <algorithm>

namespace loramenu {

namespace {

constexpr int row_cells = TextScreen::cols;

bool is_word_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

LineKey classify_extended(std::uint8_t code) {
  switch (code) {
    case ext::home: return LineKey::Home;
    case ext::left: return LineKey::Left;
    case ext::right: return LineKey::Right;
    case ext::end: return LineKey::End;
    case ext::insert: return LineKey::SwitchMode;
    case ext::del: return LineKey::DeleteHere;
    case ext::ctrl_left: return LineKey::WordLeft;
    case ext::ctrl_right: return LineKey::WordRight;
    case ext::ctrl_end: return LineKey::DeleteToEnd;
    case ext::f11:
    case ext::f12: return LineKey::Ignored;
    default: break;
  }
  if (code >= ext::f1 && code <= ext::f10) return LineKey::Ignored;
  // Arrows up and down, the page keys, Alt and shifted function keys, and
  // whatever else yields no character: nothing to do here but say so.
  return LineKey::IgnoredWithBeep;
}

LineKey classify_character(std::uint8_t code) {
  switch (code) {
    // Control characters with an editing meaning.
    case 2: return LineKey::WordLeft;     // Ctrl+B
    case 3: return LineKey::Break;        // Ctrl+C
    case 5: return LineKey::DeleteToEnd;  // Ctrl+E
    case 6: return LineKey::WordRight;    // Ctrl+F
    case 8: return LineKey::DeleteLeft;   // Backspace, Ctrl+H
    case 9: return LineKey::Tab;          // Tab, Ctrl+I
    case 10: return LineKey::Nothing;     // Ctrl+J
    case 11: return LineKey::Home;        // Ctrl+K
    case 13: return LineKey::EndEntry;    // RETURN, Ctrl+M
    case 14: return LineKey::End;         // Ctrl+N
    case 18: return LineKey::SwitchMode;  // Ctrl+R
    case 20: return LineKey::KeyLine;     // Ctrl+T
    case 21: return LineKey::Erase;       // Ctrl+U
    case 27: return LineKey::Erase;       // Escape
    case 28: return LineKey::Right;       // Ctrl+backslash
    case 29:
      return LineKey::Left;  // Ctrl+]
    // Control characters refused.
    case 7:   // Ctrl+G
    case 12:  // Ctrl+L
    case 30:  // Ctrl+^
    case 31:
      return LineKey::IgnoredWithBeep;  // Ctrl+_
    // Every other character, the remaining control characters included.
    default: return LineKey::Typed;
  }
}

}  // namespace

LineKey classify_line_key(const KeyText& key) {
  if (is_extended(key)) return classify_extended(extended_code(key));
  if (key.size() == 1) return classify_character(character_code(key));
  return LineKey::Ignored;
}

LineEditor::LineEditor(TextScreen& screen)
    : screen_(screen), start_col_(screen.cursor_col()), rows_{screen.cursor_row()} {
  show_cursor();
}

std::size_t LineEditor::row_index(std::size_t p) const {
  return (static_cast<std::size_t>(start_col_ - 1) + p) / row_cells;
}

int LineEditor::column_of(std::size_t p) const {
  return static_cast<int>((static_cast<std::size_t>(start_col_ - 1) + p) % row_cells) + 1;
}

void LineEditor::type(std::string_view chars) {
  if (chars.empty()) return;
  const std::size_t length = text_.size();
  const std::size_t grown = insert_ ? length + chars.size() : std::max(length, pos_ + chars.size());
  if (grown > max_length) {
    screen_.beep();
    return;
  }
  const std::size_t from = pos_;
  if (insert_) {
    text_.insert(pos_, chars);
    pos_ += chars.size();
    redraw(from, text_.size());
  } else {
    text_.replace(pos_, std::min(chars.size(), length - pos_), chars);
    pos_ += chars.size();
    redraw(from, pos_);
  }
  show_cursor();
}

void LineEditor::edit(LineKey key) {
  const std::size_t length = text_.size();
  switch (key) {
    case LineKey::DeleteLeft:
      // At the start of the line Backspace takes the character under the
      // cursor instead, if there is one.
      if (pos_ > 0)
        text_.erase(--pos_, 1);
      else if (length > 0)
        text_.erase(0, 1);
      redraw(pos_, length);
      break;
    case LineKey::DeleteHere:
      if (pos_ < length) text_.erase(pos_, 1);
      redraw(pos_, length);
      break;
    case LineKey::Left:
      insert_ = false;
      if (pos_ > 0) --pos_;
      break;
    case LineKey::Right:
      insert_ = false;
      if (pos_ < length)
        ++pos_;
      else
        type(" ");
      break;
    case LineKey::Home:
      insert_ = false;
      pos_ = 0;
      break;
    case LineKey::End:
      insert_ = false;
      pos_ = length;
      break;
    case LineKey::WordLeft:
      insert_ = false;
      while (pos_ > 0 && !is_word_char(text_[pos_ - 1])) --pos_;
      while (pos_ > 0 && is_word_char(text_[pos_ - 1])) --pos_;
      break;
    case LineKey::WordRight:
      insert_ = false;
      while (pos_ < length && is_word_char(text_[pos_])) ++pos_;
      while (pos_ < length && !is_word_char(text_[pos_])) ++pos_;
      break;
    case LineKey::DeleteToEnd:
      insert_ = false;
      text_.erase(pos_);
      redraw(pos_, length);
      break;
    case LineKey::Erase:
      insert_ = false;
      text_.clear();
      pos_ = 0;
      redraw(0, length);
      break;
    case LineKey::Tab: type(std::string(8 - pos_ % 8, ' ')); break;
    case LineKey::SwitchMode: insert_ = !insert_; break;
    case LineKey::Nothing: insert_ = false; break;
    case LineKey::KeyLine: screen_.set_function_key_line(!screen_.function_key_line()); break;
    case LineKey::IgnoredWithBeep: screen_.beep(); break;
    case LineKey::Ignored:
    case LineKey::Typed:
    case LineKey::EndEntry:
    case LineKey::Break: break;
  }
  show_cursor();
}

void LineEditor::end_line() {
  insert_ = false;
  pos_ = text_.size();
  // From just after the last cell, as a written text leaves the cursor: a
  // line that ends at the right edge makes one advance, not two.
  const std::size_t cells = static_cast<std::size_t>(start_col_ - 1) + pos_;
  if (cells > 0 && cells % row_cells == 0) {
    const int row = rows_[cells / row_cells - 1];
    screen_.place_cursor(row != 0 ? row : screen_.window_top(), TextScreen::cols + 1);
  } else {
    show_cursor();
  }
  screen_.line_advance();
}

void LineEditor::redraw(std::size_t from, std::size_t to) {
  for (std::size_t p = from; p < to; ++p)
    write_cell(p, p < text_.size() ? static_cast<std::uint8_t>(text_[p]) : ' ');
}

void LineEditor::write_cell(std::size_t p, std::uint8_t code) {
  const std::size_t k = row_index(p);
  if (k < rows_.size()) {
    if (rows_[k] == 0) return;  // that part of the line has scrolled away
    screen_.place_cursor(rows_[k], column_of(p));
    screen_.put_glyph(code);
    return;
  }
  // The first cell of a row the line has not reached yet: written from the
  // pending end of the row above, so that the screen advances, and scrolls
  // at the bottom of the window, as it does for any text.
  const int above = rows_.back();
  screen_.place_cursor(above, TextScreen::cols + 1);
  screen_.put_glyph(code);
  if (screen_.cursor_row() != above + 1) note_scroll();
  rows_.push_back(screen_.cursor_row());
}

void LineEditor::note_scroll() {
  const int top = screen_.window_top();
  const int bottom = screen_.window_bottom();
  for (int& row : rows_)
    if (row >= top && row <= bottom) row = row == top ? 0 : row - 1;
}

void LineEditor::show_cursor() {
  const std::size_t k = row_index(pos_);
  if (k < rows_.size()) {
    screen_.place_cursor(rows_[k] != 0 ? rows_[k] : screen_.window_top(), column_of(pos_));
    return;
  }
  // The edit position starts a row the line has not reached: show it where
  // the next character will go when that row is on screen, or else just
  // after the last cell, since only writing there may scroll.
  const int last = rows_.back();
  if (last >= screen_.window_top() && last < screen_.window_bottom())
    screen_.place_cursor(last + 1, 1);
  else
    screen_.place_cursor(last, TextScreen::cols + 1);
}

}  // namespace loramenu
