// The glyphs of the PC character set: each of the 256 codes drawn as one
// fixed, printable, single-width Unicode character, or as one printable
// ASCII character for a terminal that is not UTF-8, and the way back for
// typed characters. No code ever reaches the terminal as itself unless it is
// printable ASCII.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace loramenu {

char32_t cp437_glyph(std::uint8_t code);
// The glyph of a code as UTF-8 bytes.
std::string_view cp437_utf8(std::uint8_t code);

// A code's glyph for a terminal that takes 7-bit bytes only: a printable
// ASCII character, drawn from the DEC special graphics set when `graphics`
// is set (where 'q' is a horizontal line, 'a' a checkerboard). The glyph
// is the table's own and lasts as long as the program, so its character can
// be sent from where it is.
struct SevenBitGlyph {
  char ch;
  bool graphics;
  bool operator==(const SevenBitGlyph&) const = default;
};
const SevenBitGlyph& cp437_seven_bit(std::uint8_t code);

// The code whose glyph is this character, for typed text: printable ASCII
// and the codes from 128 to 254. The pictures of the control codes are
// never given back as controls.
std::optional<std::uint8_t> cp437_from_unicode(char32_t ch);

}  // namespace loramenu
