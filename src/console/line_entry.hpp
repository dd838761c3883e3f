// The prompted line entry: a prompt, a small line editor fed from the
// keyboard buffer, and the parse of what was typed as one free-format text
// field, asked again with "Redo from start" until it is one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/frame_renderer.hpp"
#include "console/key_text.hpp"
#include "console/text_screen.hpp"

namespace loramenu {

// What the editor needs from the program around it.
class LineEntryKeys {
 public:
  virtual ~LineEntryKeys() = default;
  // Whether a key waits in the keyboard buffer.
  virtual bool key_waiting() = 0;
  // The next key. When none waits and a break request is pending, nothing:
  // the entry ends there, for the break to be acted on. Otherwise the
  // screen is shown with the cursor in this shape until a key comes. The
  // end of redirected input raises error 62.
  virtual std::optional<KeyText> wait_key(CursorShape shape) = 0;
};

// Writes the prompt at the cursor, reads one line and returns its field;
// nothing when the break ended the entry (Ctrl+C typed, after the cursor
// has moved to the end of the text, or a break request met while it
// waited), which the caller hands on for the program to end.
[[nodiscard]] std::optional<std::string> prompt_line(TextScreen& screen, LineEntryKeys& keys,
                                                     std::string_view prompt);

// The typed line read as one free-format text field: the field, or nothing
// when more than one field (or text after a closing quote) was typed.
std::optional<std::string> parse_line_field(std::string_view line);

}  // namespace loramenu
