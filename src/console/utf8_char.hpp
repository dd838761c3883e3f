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

// The first character of a text that is not empty, strictly: no overlong
// forms, no surrogates, nothing above U+10FFFF.
Utf8Char decode_utf8_char(std::string_view text);

}  // namespace loramenu
