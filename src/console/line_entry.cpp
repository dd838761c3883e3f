/*
 * Runs rounds of prompt, key loop and parse until a line is accepted or the entry ends. An empty
 * result from read_line leaves prompt_line at once, while one from parse_line_field starts another
 * round with a new, empty LineEditor. Typed characters collect in a buffer and go to the editor in
 * groups, before any other key acts on the line.
 */
#include "console/line_entry.hpp"

#include "console/line_editor.hpp"

namespace loramenu {

namespace {

// Typed-ahead characters are echoed together, this many at most.
constexpr std::size_t held_group = 16;

std::optional<std::string> read_line(TextScreen& screen, LineEntryKeys& keys) {
  LineEditor editor(screen);
  std::string held;
  const auto write_held = [&] {
    editor.type(held);
    held.clear();
  };
  for (;;) {
    // While more keys wait the echo is put off; once none do, the buffer is written out so the
    // line is complete on screen during the wait.
    if (!keys.key_waiting()) write_held();
    const std::optional<KeyText> waited =
        keys.wait_key(editor.insert_mode() ? CursorShape::Block : CursorShape::Underline);
    if (!waited) return std::nullopt;
    const KeyText& key = *waited;
    const LineKey action = classify_line_key(key);
    if (action == LineKey::Typed) {
      if (held.size() == held_group) write_held();
      held += key[0];
      continue;
    }
    // What was typed before a key shows before that key acts.
    write_held();
    if (action == LineKey::EndEntry) {
      editor.end_line();
      return editor.text();
    }
    if (action == LineKey::Break) {
      editor.edit(LineKey::End);
      return std::nullopt;
    }
    editor.edit(action);
  }
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

std::optional<std::string> parse_line_field(std::string_view line) {
  std::size_t i = 0;
  const auto skip_blanks = [&] {
    while (i < line.size() && is_blank(line[i])) ++i;
  };
  skip_blanks();
  std::string field;
  if (i < line.size() && line[i] == '"') {
    const std::size_t close = line.find('"', i + 1);
    const std::size_t end = close == std::string_view::npos ? line.size() : close;
    field = line.substr(i + 1, end - i - 1);
    i = close == std::string_view::npos ? line.size() : close + 1;
  } else {
    const std::size_t comma = line.find(',', i);
    const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
    field = line.substr(i, end - i);
    // For an empty or all-space field find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole field is erased.
    field.erase(field.find_last_not_of(' ') + 1);
    i = end;
  }
  skip_blanks();
  // With "a,b" typed without quotes, i stops at the comma, 1 of 3, and the line is refused; an
  // empty line passes as an empty field.
  if (i != line.size()) return std::nullopt;
  return field;
}

std::optional<std::string> prompt_line(TextScreen& screen, LineEntryKeys& keys,
                                       std::string_view prompt) {
  for (;;) {
    screen.write_text(prompt, Ending::StayOnLine);
    const std::optional<std::string> line = read_line(screen, keys);
    if (!line) return std::nullopt;
    if (std::optional<std::string> field = parse_line_field(*line)) return field;
    // A blank row between the refused line and the message.
    screen.line_advance();
    screen.write_text("Redo from start", Ending::EndLine);
  }
}

}  // namespace loramenu
