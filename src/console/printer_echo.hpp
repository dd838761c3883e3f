// The printer echo's text: what the program writes to the screen, turned
// into the lines of a print job as it is written. Each glyph goes where the
// screen shows it on its row, so a text written at column 25 prints at
// column 25; a line ends wherever a write ends its line (or wraps), and
// wherever the next write lands on another row. Glyphs go out in the
// terminal's encoding, so the job reads as the screen does; a control code
// that the screen acts on (a bell, a form feed) never reaches the printer
// as itself. Where the lines go, and when a job opens and closes, is the
// program's (control/echo_control); the printer is console/printer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/frame_renderer.hpp"
#include "console/text_screen.hpp"

namespace loramenu {

class PrinterEcho final : public WriteListener {
 public:
  // Each finished line, line end included, goes to send as it is made.
  explicit PrinterEcho(std::function<void(std::string_view)> send) : send_(std::move(send)) {}

  void set_encoding(GlyphEncoding encoding) { encoding_ = encoding; }
  // "\n", or "\r\n" for a printer that does not return its carriage itself.
  void set_line_end(std::string_view line_end) { line_end_ = line_end; }

  void glyph_written(int row, int col, std::uint8_t code) override;
  void line_ended() override;

  // The job is about to close: a line still open goes out, ended.
  void finish();
  // Forgets the line being made, sending nothing.
  void discard();

 private:
  void send_line();

  std::function<void(std::string_view)> send_;
  GlyphEncoding encoding_ = GlyphEncoding::Utf8;
  std::string line_end_ = "\n";
  // The row being made: its cells from column 1, blank where nothing was
  // written, and the screen row it is (0: none open).
  std::string cells_;
  int row_ = 0;
};

}  // namespace loramenu
