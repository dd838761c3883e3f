/*
 * Decodes the character at the start of a text, which must not be empty, and reports how many
 * bytes were used along with its status.
 */
#include "console/utf8_char.hpp"

namespace loramenu {

namespace {

constexpr bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

Utf8Char decode_utf8_char(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1, Utf8Status::Valid};

  const Utf8Lead start = read_utf8_lead(lead);
  if (start.length == 0) return {0, 1, Utf8Status::Invalid};
  char32_t code = start.bits;

  for (std::size_t i = 1; i < start.length; ++i) {
    if (i == text.size()) return {0, i, Utf8Status::Cut};
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte sets the second byte's range. A byte that does not fit is left out of the
    // count.
    const bool fits = i == 1 ? b >= start.low && b <= start.high : is_continuation(b);
    if (!fits) return {0, i, Utf8Status::Invalid};
    code = (code << 6) | (b & 0x3F);
  }
  return {code, start.length, Utf8Status::Valid};
}

}  // namespace loramenu
