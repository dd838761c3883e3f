// The line editor of the prompted line entry: the typed line, its edit
// position and mode, what each key does to them, and the echo of every change
// on the text screen. It reads no keys itself; the entry around it
// (line_entry.cpp) decides when held-back characters are typed, and ends the
// line or acts on the break when a key asks for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_text.hpp"
#include "console/text_screen.hpp"

namespace loramenu {

enum class LineKey {
  Typed,           // written into the line as its character
  EndEntry,        // RETURN, Ctrl+M
  DeleteLeft,      // Backspace, Ctrl+H
  DeleteHere,      // Del
  Left,            // Left, Ctrl+]
  Right,           // Right, Ctrl+backslash
  Home,            // Home, Ctrl+K
  End,             // End, Ctrl+N
  WordLeft,        // Ctrl+Left, Ctrl+B
  WordRight,       // Ctrl+Right, Ctrl+F
  DeleteToEnd,     // Ctrl+End, Ctrl+E
  Erase,           // Escape, Ctrl+U
  Tab,             // Tab, Ctrl+I
  SwitchMode,      // Ins, Ctrl+R
  Nothing,         // Ctrl+J
  KeyLine,         // Ctrl+T: the function-key line on or off
  Break,           // Ctrl+C
  Ignored,         // function keys
  IgnoredWithBeep  // keys that mean nothing here
};

LineKey classify_line_key(const KeyText& key);

class LineEditor {
 public:
  static constexpr std::size_t max_length = 255;

  // The line starts empty at the screen cursor, in overwrite mode.
  explicit LineEditor(TextScreen& screen);

  // Writes the characters at the edit position in the current mode, or
  // refuses them all with a beep when the line would grow past 255.
  void type(std::string_view chars);
  // Carries out an editing key (any but Typed, EndEntry and Break).
  void edit(LineKey key);
  // Ends the entry: insert off, and a line advance from the end of the
  // typed text, as a written line end would make.
  void end_line();

  const std::string& text() const { return text_; }
  std::size_t position() const { return pos_; }
  bool insert_mode() const { return insert_; }

 private:
  std::size_t row_index(std::size_t p) const;
  int column_of(std::size_t p) const;
  void redraw(std::size_t from, std::size_t to);
  void write_cell(std::size_t p, std::uint8_t code);
  void note_scroll();
  void show_cursor();

  TextScreen& screen_;
  std::string text_;
  std::size_t pos_ = 0;
  bool insert_ = false;
  int start_col_;          // 1 to 81: where position 0 lies on the first row
  std::vector<int> rows_;  // the screen row of each row the line has reached
};

}  // namespace loramenu
