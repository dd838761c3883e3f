#include "console/utf8_char.hpp"

namespace loramenu {

namespace {

constexpr bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

Utf8Char decode_utf8_char(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1, Utf8Status::Valid};

  // The lead byte gives the length and the range the second byte must lie
  // in, which is what rules out overlong forms, surrogates and anything
  // past U+10FFFF.
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {0, 1, Utf8Status::Invalid};
  }

  for (std::size_t i = 1; i < length; ++i) {
    if (i == text.size()) return {0, i, Utf8Status::Cut};
    const auto b = static_cast<unsigned char>(text[i]);
    const bool fits = i == 1 ? b >= low && b <= high : is_continuation(b);
    if (!fits) return {0, i, Utf8Status::Invalid};
    code = (code << 6) | (b & 0x3F);
  }
  return {code, length, Utf8Status::Valid};
}

}  // namespace loramenu
