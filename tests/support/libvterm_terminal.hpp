// A second, independent terminal for tests: libvterm, fed the bytes the
// program writes and read back a cell at a time. Unlike virtual_terminal,
// which knows only the renderer's own sequences, it acts as a real terminal
// does, so an output trick that holds here and in tmux holds because
// terminals agree on it. Comparing what it shows with the screen model is
// model_match's job.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;

namespace loramenu::testing {

struct EmulatorColour {
  enum class Kind { Default, Indexed, Rgb };
  Kind kind = Kind::Default;
  int index = -1;         // Indexed: the palette index, 0 to 255
  std::uint32_t rgb = 0;  // Rgb: 0xRRGGBB

  // The PC colour number this is: a palette index of 0 to 15 read through
  // the ANSI order, or an RGB value that is one of the 16 VGA colours; -1
  // for anything else, the terminal's default colours included.
  int pc_from_index() const;
  int pc_from_rgb() const;
  // As a person reads it: "default", "index 12" or "#AA0000".
  std::string describe() const;
  bool operator==(const EmulatorColour&) const = default;
};

struct EmulatorCell {
  std::string glyph = " ";  // UTF-8; a cell that only an erase reached reads as a space
  bool erased = false;      // no character was ever put there since the last erase
  int width = 1;            // 2 for a glyph the terminal takes as double width
  EmulatorColour fg, bg;
  bool blink = false;
  // What a monochrome screen shows, and the rest: underline, italic,
  // struck out or another font.
  bool bold = false;
  bool reverse = false;
  bool other_decoration = false;
  // Any of them: nothing the PC screen can show in colour.
  bool decorated() const { return bold || reverse || other_decoration; }
};

enum class EmulatorCursorShape { Block, Underline, Bar };

class LibvtermTerminal {
 public:
  explicit LibvtermTerminal(int cols = 80, int rows = 25);
  ~LibvtermTerminal();
  LibvtermTerminal(const LibvtermTerminal&) = delete;
  LibvtermTerminal& operator=(const LibvtermTerminal&) = delete;

  // UTF-8 at start. Off, the terminal is an 8-bit one, which takes the
  // bytes 0x80 to 0x9F as C1 controls (0x9B is CSI).
  void set_utf8(bool on);
  void feed(std::string_view bytes);
  // As a terminal window is resized: what lies outside the new size is lost.
  void resize(int cols, int rows);

  int cols() const { return cols_; }
  int rows() const { return rows_; }
  // Positions are 1-based, as the screen model's are.
  EmulatorCell cell(int row, int col) const;
  std::string row_text(int row) const;  // UTF-8
  int cursor_row() const;
  int cursor_col() const;
  // The colours and attributes the next glyph is written in, as a cell
  // with no glyph.
  EmulatorCell pen() const;
  bool cursor_visible() const { return cursor_visible_; }
  EmulatorCursorShape cursor_shape() const { return cursor_shape_; }
  bool cursor_blinking() const { return cursor_blink_; }
  int bells() const { return bells_; }
  // Control characters and sequences the terminal did not recognise, in
  // the order they came, each written out readably.
  const std::vector<std::string>& unrecognised() const { return unrecognised_; }

  // For the callbacks.
  void set_cursor_visible(bool visible) { cursor_visible_ = visible; }
  void set_cursor_blinking(bool blinking) { cursor_blink_ = blinking; }
  void set_cursor_shape(EmulatorCursorShape shape) { cursor_shape_ = shape; }
  void ring() { ++bells_; }
  void note_unrecognised(std::string what) { unrecognised_.push_back(std::move(what)); }

 private:
  VTerm* vt_;
  int cols_, rows_;
  // A terminal starts with its cursor shown as a blinking block.
  bool cursor_visible_ = true;
  bool cursor_blink_ = true;
  EmulatorCursorShape cursor_shape_ = EmulatorCursorShape::Block;
  int bells_ = 0;
  std::vector<std::string> unrecognised_;
};

// Bytes as a failure message can show them: printable ASCII as itself, ESC
// as \e, anything else as \xNN; cut after `most` bytes, saying how many
// there were.
std::string readable_bytes(std::string_view bytes, std::size_t most = std::string_view::npos);

// The 16 colours of the PC palette as the VGA shows them, 0xRRGGBB.
extern const std::uint32_t vga_rgb[16];

}  // namespace loramenu::testing
