// The console: the screen model, the renderer and the terminal they draw
// on. It decides when the model is shown (before every wait, before a
// command, at the end), sounds the bell once after the frame that held the
// beeps, and sends the texts that go out through the system's console
// output.
#pragma once

#include <string_view>

#include "console/frame_renderer.hpp"
#include "console/terminal_output.hpp"
#include "console/text_screen.hpp"

namespace loramenu {

class Console : public BeepListener {
 public:
  explicit Console(TerminalOutput& terminal);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  TextScreen& screen() { return screen_; }
  const TextScreen& screen() const { return screen_; }

  // Sends what changed since the last frame.
  void present();
  // The cursor's look from the next frame on: hidden except while a line
  // entry waits.
  void set_cursor_shape(CursorShape shape) { shape_ = shape; }
  CursorShape cursor_shape() const { return shape_; }
  // The terminal shows something else now: paint it all again.
  void invalidate() { renderer_.invalidate(); }
  // UTF-8 glyphs, or 7-bit bytes for a terminal that is not UTF-8.
  void set_encoding(GlyphEncoding encoding) { renderer_.set_encoding(encoding); }
  // The 16 ANSI colours, or the exact VGA ones for a terminal that shows 24-bit colour.
  void set_colour_depth(ColourDepth depth) { renderer_.set_colour_depth(depth); }
  // Whether the terminal's erases paint the background set, so that runs
  // of blanks can be left to them.
  void set_erase_in_colour(bool erases) { renderer_.set_erase_in_colour(erases); }

  // The bell rings with the next frame.
  void beep() override { bell_owed_ = true; }

  // Text through the system's console output: after the frame, from the
  // console's cursor, straight to the terminal.
  void console_output(std::string_view text);

  // The last frame before the program ends; the cursor is put where the
  // console has it unless a text went out through the console output.
  void finish(bool cursor_at_console);

  TerminalOutput& terminal() { return terminal_; }

 private:
  // The frame, and where the cursor is left when it is hidden: at the
  // console's cursor for the last frame, anywhere otherwise.
  void present_frame(bool park);

  TextScreen screen_;
  FrameRenderer renderer_;
  TerminalOutput& terminal_;
  CursorShape shape_ = CursorShape::Hidden;
  unsigned resizes_seen_ = 0;
  bool bell_owed_ = false;      // a beep since the last frame presented
  bool direct_output_ = false;  // the console output has written; no frame follows
};

}  // namespace loramenu
