// The glyphs of the PC character set: each of the 256 codes drawn as one
// fixed, printable, single-width Unicode character, and the way back for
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
// The code whose glyph is this character, for typed text: printable ASCII
// and the codes from 128 to 254. The pictures of the control codes are
// never given back as controls.
std::optional<std::uint8_t> cp437_from_unicode(char32_t ch);

}  // namespace loramenu
