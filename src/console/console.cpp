#include "console/console.hpp"

namespace loramenu {

Console::Console(TerminalOutput& terminal) : terminal_(terminal) {
  screen_.set_beep_listener(this);
  resizes_seen_ = terminal_.resize_count();
}

void Console::present() { present_frame(false); }

void Console::present_frame(bool park) {
  if (!terminal_.attached()) {
    bell_owed_ = false;
    return;
  }
  std::string bytes;
  // Once a text has gone out through the console output the program is
  // ending: a frame now would paint over that text while the program waits
  // for the key that lets it go.
  if (!direct_output_) {
    if (const unsigned resizes = terminal_.resize_count(); resizes != resizes_seen_) {
      resizes_seen_ = resizes;
      renderer_.invalidate();
    }
    const CursorView cursor{screen_.cursor_row(), screen_.cursor_col(), shape_, park};
    bytes = renderer_.render(screen_, cursor, terminal_.size(), screen_.changed_rows());
    screen_.forget_changes();
  }
  // One bell, after what was drawn before it, however many beeps the frame
  // held: a file full of bell codes must not ring for minutes.
  if (bell_owed_) bytes += '\a';
  bell_owed_ = false;
  if (!bytes.empty()) terminal_.write(bytes);
}

void Console::console_output(std::string_view text) {
  if (!terminal_.attached()) return;
  std::string bytes;
  if (!direct_output_) {
    // After the frame, from where the console's cursor is; later texts
    // follow on from where the one before them ended.
    present();
    bytes = renderer_.release_to_text(screen_.cursor_row(), screen_.cursor_col());
    direct_output_ = true;
  }
  bytes += text;
  terminal_.write(bytes);
}

void Console::finish(bool cursor_at_console) {
  if (!terminal_.attached()) return;
  // A bell still owed after the console output rings before the program ends.
  if (direct_output_) present();
  // A function-key line is not left behind for the shell.
  const bool function_keys = screen_.function_key_line();
  if (function_keys) screen_.set_function_key_line(false);
  if (!direct_output_ && cursor_at_console) {
    // One write: the last cells, and the cursor where the shell goes on.
    shape_ = CursorShape::Hidden;
    present_frame(true);
  } else if (function_keys) {
    // After text through the console output: blank the row without moving
    // the cursor from where that text ended.
    terminal_.write(FrameRenderer::blank_last_row_keeping_cursor());
  }
}

}  // namespace loramenu
