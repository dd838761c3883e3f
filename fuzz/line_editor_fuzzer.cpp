// Random keys into the line editor. After every key the line keeps within
// 255 characters, the edit position within the line, and the screen shows
// exactly the line after its prompt, with blanks where a longer line was.
// The line starts on row 1 of the full screen, so it never scrolls.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/line_editor.hpp"

using namespace loramenu;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// A byte is a character key; 0xFF takes the next byte as an extended code.
KeyText next_key(const std::uint8_t*& data, const std::uint8_t* end) {
  const std::uint8_t byte = *data++;
  if (byte != 0xFF || data == end) return character_key(byte);
  return extended_key(*data++);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t* end = data + size;
  TextScreen screen;
  screen.reset_window();
  const int prompt_length = *data++ % 81;
  screen.write_text(std::string(static_cast<std::size_t>(prompt_length), 'P'), Ending::StayOnLine);
  LineEditor editor(screen);
  std::size_t longest = 0;
  while (data != end) {
    const KeyText key = next_key(data, end);
    const LineKey action = classify_line_key(key);
    if (action == LineKey::Typed)
      editor.type(key);
    else if (action != LineKey::EndEntry && action != LineKey::Break)
      editor.edit(action);

    const std::string& text = editor.text();
    check(text.size() <= LineEditor::max_length);
    check(editor.position() <= text.size());
    if (text.size() > longest) longest = text.size();
    for (std::size_t p = 0; p < longest; ++p) {
      const std::size_t cell = static_cast<std::size_t>(prompt_length) + p;
      const int row = static_cast<int>(cell / 80) + 1;
      const int col = static_cast<int>(cell % 80) + 1;
      const std::uint8_t shown = screen.cell(row, col).code;
      check(shown == (p < text.size() ? static_cast<std::uint8_t>(text[p]) : ' '));
    }
    const std::size_t at = static_cast<std::size_t>(prompt_length) + editor.position();
    check(screen.cursor_row() == static_cast<int>(at / 80) + 1);
    check(screen.cursor_col() == static_cast<int>(at % 80) + 1);
  }
  editor.end_line();
  return 0;
}
