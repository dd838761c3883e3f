/*
 * Wraps libvterm so that a test can feed it bytes and read back cells, the cursor and the pen in
 * plain structs. Cells, pen and cursor position are fetched from libvterm when asked for; the
 * cursor's visibility, shape and blinking, the bells and the unrecognised sequences arrive through
 * callbacks during feed or a reset and are kept in the object. The callbacks find that object
 * through the user pointer given at construction. libvterm counts rows and columns from 0 and
 * takes rows first, while the class counts from 1 and takes columns first, so each crossing
 * converts.
 */
#include "support/libvterm_terminal.hpp"

#include <vterm.h>

#include <cstdio>
#include <stdexcept>

#include "support/sgr.hpp"

namespace loramenu::testing {

// Indexed by PC colour number: 1 is blue and 4 is red, where the ANSI order has them the other way
// round.
const std::uint32_t vga_rgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

namespace {

// The SGR reader says "no PC colour" in its own way; a cell's colour says -1.
int pc_or_none(int pc) { return pc == no_pc_colour ? -1 : pc; }

// Each lead byte carries the top bits and each following byte six more: U+2588 becomes E2 96 88.
void append_utf8(std::string& out, std::uint32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

EmulatorColour colour_of(const VTermColor& c) {
  EmulatorColour colour;
  // Tested first, because a default colour in libvterm also carries an ordinary colour value and
  // would otherwise be reported as Indexed or Rgb.
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return colour;
  if (VTERM_COLOR_IS_INDEXED(&c)) {
    colour.kind = EmulatorColour::Kind::Indexed;
    colour.index = c.indexed.idx;
  } else {
    colour.kind = EmulatorColour::Kind::Rgb;
    // Widened to 32 bits before shifting; red AA, green 55, blue 00 gives 0xAA5500.
    colour.rgb = (std::uint32_t{c.rgb.red} << 16) | (std::uint32_t{c.rgb.green} << 8) | c.rgb.blue;
  }
  return colour;
}

LibvtermTerminal& self(void* user) { return *static_cast<LibvtermTerminal*>(user); }

// Keeps the three cursor properties and accepts the others without storing them. A shape that is
// neither underline nor left bar counts as a block.
int on_settermprop(VTermProp prop, VTermValue* value, void* user) {
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: self(user).set_cursor_visible(value->boolean != 0); break;
    case VTERM_PROP_CURSORBLINK: self(user).set_cursor_blinking(value->boolean != 0); break;
    case VTERM_PROP_CURSORSHAPE:
      self(user).set_cursor_shape(
          value->number == VTERM_PROP_CURSORSHAPE_UNDERLINE  ? EmulatorCursorShape::Underline
          : value->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? EmulatorCursorShape::Bar
                                                             : EmulatorCursorShape::Block);
      break;
    default: break;
  }
  return 1;
}

int on_bell(void* user) {
  self(user).ring();
  return 1;
}

// The slots are positional: the fourth is the property callback and the fifth the bell. A null
// slot means libvterm does not report that event.
const VTermScreenCallbacks screen_callbacks = {
    nullptr, nullptr, nullptr, on_settermprop, on_bell, nullptr, nullptr, nullptr,
};

// What the terminal's own state machine passed on as unknown. Answering 1
// keeps libvterm from looking further.
int on_unknown_control(unsigned char control, void* user) {
  self(user).note_unrecognised("control " +
                               readable_bytes(std::string(1, static_cast<char>(control))));
  return 1;
}

// Rebuilds the sequence as text from its parsed parts. A missing argument leaves its place empty
// but keeps its separator, and an argument flagged as having more is followed by a colon instead
// of a semicolon, so 4:3 with command z reads "CSI 4:3z".
int on_unknown_csi(const char* leader, const long args[], int argcount, const char* intermed,
                   char command, void* user) {
  std::string text = "CSI ";
  if (leader) text += leader;
  for (int i = 0; i < argcount; ++i) {
    if (!CSI_ARG_IS_MISSING(args[i])) text += std::to_string(CSI_ARG(args[i]));
    if (i + 1 < argcount) text += CSI_ARG_HAS_MORE(args[i]) ? ':' : ';';
  }
  if (intermed) text += intermed;
  text += command;
  self(user).note_unrecognised(readable_bytes(text));
  return 1;
}

int on_unknown_osc(const char* command, std::size_t length, void* user) {
  self(user).note_unrecognised("OSC " + readable_bytes(std::string_view(command, length)));
  return 1;
}

int on_unknown_dcs(const char* command, std::size_t length, void* user) {
  self(user).note_unrecognised("DCS " + readable_bytes(std::string_view(command, length)));
  return 1;
}

const VTermParserCallbacks unknown_callbacks = {
    nullptr, on_unknown_control, nullptr, on_unknown_csi, on_unknown_osc, on_unknown_dcs, nullptr,
};

}  // namespace

std::string readable_bytes(std::string_view bytes, std::size_t most) {
  std::string out;
  // Read as unsigned char, so that a byte such as 0x9B prints as \x9B; a negative char would be
  // widened and print as more digits.
  for (unsigned char b : bytes.substr(0, most)) {
    if (b == 0x1b) {
      out += "\\e";
    } else if (b >= 0x20 && b < 0x7f) {
      out += static_cast<char>(b);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  // The count is of the whole input, not of what was cut: "abcdef" with most at 3 gives "abc... (6
  // bytes)".
  if (bytes.size() > most) out += "... (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

// Gives -1 for an RGB colour even when it equals a palette colour, so a caller can tell which form
// the program sent. pc_from_rgb does the same the other way round.
int EmulatorColour::pc_from_index() const {
  return kind == Kind::Indexed ? pc_or_none(pc_colour_of_ansi(index)) : -1;
}

int EmulatorColour::pc_from_rgb() const {
  return kind == Kind::Rgb ? pc_or_none(pc_colour_of_rgb(rgb)) : -1;
}

std::string EmulatorColour::describe() const {
  switch (kind) {
    case Kind::Default: return "default";
    case Kind::Indexed: return "index " + std::to_string(index);
    case Kind::Rgb: {
      // Room for '#', six digits and the terminating null; colour_of fills no more than 24 bits.
      char hex[8];
      std::snprintf(hex, sizeof hex, "#%06X", rgb);
      return hex;
    }
  }
  return "?";
}

LibvtermTerminal::LibvtermTerminal(int cols, int rows)
    : vt_(vterm_new(rows, cols)), cols_(cols), rows_(rows) {
  // A throw here skips the destructor, which is right since there is nothing to free yet.
  if (!vt_) throw std::runtime_error("libvterm: no terminal");
  vterm_set_utf8(vt_, 1);
  VTermScreen* screen = vterm_obtain_screen(vt_);
  // Both callback tables go in before the reset, so the cursor properties the reset announces
  // reach this object. libvterm keeps the this pointer, so the object must stay at its address.
  vterm_screen_set_callbacks(screen, &screen_callbacks, this);
  vterm_screen_set_unrecognised_fallbacks(screen, &unknown_callbacks, this);
  vterm_screen_reset(screen, 1);
}

LibvtermTerminal::~LibvtermTerminal() { vterm_free(vt_); }

void LibvtermTerminal::set_utf8(bool on) { vterm_set_utf8(vt_, on ? 1 : 0); }

// A sequence may be split between two calls, as libvterm's parser keeps its state from one to the
// next.
void LibvtermTerminal::feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(vterm_obtain_screen(vt_));
}

void LibvtermTerminal::resize(int cols, int rows) {
  vterm_set_size(vt_, rows, cols);
  // Kept in step with libvterm's own size, since row_text runs to cols_ and callers take their
  // bounds from cols() and rows().
  cols_ = cols;
  rows_ = rows;
}

EmulatorCell LibvtermTerminal::cell(int row, int col) const {
  VTermScreenCell c{};
  EmulatorCell out;
  if (!vterm_screen_get_cell(vterm_obtain_screen(vt_), VTermPos{row - 1, col - 1}, &c)) {
    // Text that no single glyph equals, so a position off the terminal cannot pass for a blank
    // cell.
    out.glyph = "(outside)";
    return out;
  }
  // The struct starts with a space as its glyph, which must go before characters are appended.
  out.glyph.clear();
  if (c.chars[0] == 0) {
    out.glyph = " ";
    // Marked because a written space and an erased cell both read as " ".
    out.erased = true;
  } else if (c.chars[0] == static_cast<std::uint32_t>(-1)) {
    // The right half of a double-width glyph on its left.
    out.width = 0;
  } else {
    // A cell may hold a base character followed by combining ones; the list ends at a zero or when
    // the array is full.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i)
      append_utf8(out.glyph, c.chars[i]);
  }
  // The right half keeps its width of 0 and its empty glyph, so row_text shows a double-width
  // glyph once.
  if (out.width != 0) out.width = c.width;
  out.fg = colour_of(c.fg);
  out.bg = colour_of(c.bg);
  out.blink = c.attrs.blink != 0;
  out.bold = c.attrs.bold != 0;
  out.reverse = c.attrs.reverse != 0;
  out.other_decoration = c.attrs.underline || c.attrs.italic || c.attrs.strike || c.attrs.font != 0;
  return out;
}

std::string LibvtermTerminal::row_text(int row) const {
  std::string text;
  for (int c = 1; c <= cols_; ++c) text += cell(row, c).glyph;
  return text;
}

int LibvtermTerminal::cursor_row() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int LibvtermTerminal::cursor_col() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

// Asks the state layer for one attribute at a time. Which member of the returned union is valid
// depends on the attribute: colours use color, underline and font use number, the rest boolean.
EmulatorCell LibvtermTerminal::pen() const {
  const VTermState* state = vterm_obtain_state(vt_);
  auto attr = [state](VTermAttr which) {
    VTermValue value{};
    vterm_state_get_penattr(state, which, &value);
    return value;
  };
  EmulatorCell out;
  out.fg = colour_of(attr(VTERM_ATTR_FOREGROUND).color);
  out.bg = colour_of(attr(VTERM_ATTR_BACKGROUND).color);
  out.blink = attr(VTERM_ATTR_BLINK).boolean != 0;
  out.bold = attr(VTERM_ATTR_BOLD).boolean != 0;
  out.reverse = attr(VTERM_ATTR_REVERSE).boolean != 0;
  out.other_decoration = attr(VTERM_ATTR_UNDERLINE).number != 0 ||
                         attr(VTERM_ATTR_ITALIC).boolean != 0 ||
                         attr(VTERM_ATTR_STRIKE).boolean != 0 || attr(VTERM_ATTR_FONT).number != 0;
  return out;
}

}  // namespace loramenu::testing
