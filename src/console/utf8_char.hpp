// One UTF-8 character, read strictly: what typed keys and UTF-8 texts are
// both decoded with, so that a key and a document agree on what a broken
// sequence is and how much of it goes.
#pragma once

#include <cstddef>
#include <string_view>

namespace loramenu {

enum class Utf8Status {
  Valid,
  Invalid,  // not a character: an ill-formed sequence or a stray byte
  Cut,      // well-formed so far, but the text ends inside it
};

struct Utf8Char {
  char32_t code = 0;       // Valid only
  std::size_t length = 1;  // bytes taken; for an ill-formed sequence, its longest good start
  Utf8Status status = Utf8Status::Valid;
};

// What a lead byte says of its character: how many bytes it takes, the
// bits of the code it carries, and the range the second byte must lie in,
// which is what rules out overlong forms, surrogates and anything past
// U+10FFFF. A length of 0: the byte starts no character of more than one
// byte. Shared by decode_utf8_char and the byte-at-a-time reader of
// commands/utf8_text, so that the two agree; inline, as both ask it for
// every character beyond ASCII.
struct Utf8Lead {
  std::size_t length = 0;
  char32_t bits = 0;
  unsigned char low = 0x80, high = 0xBF;
};

constexpr Utf8Lead read_utf8_lead(unsigned char lead) {
  Utf8Lead start;
  if (lead >= 0xC2 && lead <= 0xDF) {
    start.length = 2;
    start.bits = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    start.length = 3;
    start.bits = lead & 0x0F;
    if (lead == 0xE0) start.low = 0xA0;
    if (lead == 0xED) start.high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    start.length = 4;
    start.bits = lead & 0x07;
    if (lead == 0xF0) start.low = 0x90;
    if (lead == 0xF4) start.high = 0x8F;
  }
  return start;
}

// The first character of a text that is not empty, strictly: no overlong
// forms, no surrogates, nothing above U+10FFFF.
Utf8Char decode_utf8_char(std::string_view text);

}  // namespace loramenu
