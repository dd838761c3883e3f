#include "console/line_entry.hpp"

namespace loramenu {

// Placeholder until the line editor is built: waits for RETURN.
std::string prompt_line(TextScreen& screen, LineEntryKeys& keys, std::string_view prompt) {
  screen.write_text(prompt, Ending::StayOnLine);
  for (;;) {
    const KeyText key = keys.wait_key(CursorShape::Underline);
    if (key.size() == 1 && key[0] == '\r') break;
    if (key.size() == 1 && key[0] == 3) keys.act_on_break();
  }
  screen.line_advance();
  return {};
}

}  // namespace loramenu
