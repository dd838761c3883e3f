/*
 * Eats the text from the front, one byte or one whole UTF-8 character a turn, until none is left.
 */
#include "control/visible_bytes.hpp"

#include <cstdint>

#include "console/utf8_char.hpp"

namespace loramenu {

std::string visible_bytes(std::string_view text, bool utf8) {
  constexpr std::string_view hex = "0123456789ABCDEF";
  std::string shown;
  while (!text.empty()) {
    // Unsigned, since a negative char would break the range tests and the index into hex.
    const auto byte = static_cast<std::uint8_t>(text.front());
    if (byte >= 0x20 && byte < 0x7F) {
      shown += text.front();
      text.remove_prefix(1);
      continue;
    }
    if (utf8 && byte >= 0x80) {
      const Utf8Char ch = decode_utf8_char(text);
      // C1 controls (U+0080 to U+009F) act in many terminals.
      if (ch.status == Utf8Status::Valid && ch.code >= 0xA0) {
        shown += text.substr(0, ch.length);
        text.remove_prefix(ch.length);
        continue;
      }
    }
    shown += "\\x";
    shown += hex[byte >> 4];
    shown += hex[byte & 0xF];
    // Only one byte goes, so U+0085 (C2 85) takes two turns and shows as \xC2\x85.
    text.remove_prefix(1);
  }
  return shown;
}

}  // namespace loramenu
