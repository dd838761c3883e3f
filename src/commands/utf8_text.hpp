// Text written in UTF-8, seen through the PC's character set: telling such
// a text from a code page 437 one, and turning its characters into the codes
// whose glyphs they are. Pure: the viewer and the command file reader read
// the bytes and show the codes; the glyphs themselves are console/cp437's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace loramenu {

// How much of the start of a file decides whether it is UTF-8.
constexpr std::size_t utf8_sample_size = 64 * 1024;

// What a character with no cell is shown as: the small black square, which
// no text's own punctuation can be taken for and every terminal can draw.
constexpr std::uint8_t utf8_stand_in = 254;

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

// Whether a file is a UTF-8 text: its first 64 KiB are well-formed and hold
// at least one character of more than one byte. Give it the file's data, all
// of it or at least its first 64 KiB; a character cut by the end of those
// 64 KiB counts as well-formed, one cut by the end of a shorter file does not.
bool is_utf8_text(std::string_view data);

// The codes of a UTF-8 text: each character that has a cell becomes its code
// (é 130, ═ 205); a character without one, and each ill-formed sequence,
// becomes the stand-in. Bytes below 128 stay as they are, so line ends,
// TAB, BEL and Ctrl-Z keep their roles, and no other character becomes one
// of the codes that the console acts on. A byte order mark is dropped.
std::string convert_utf8_text(std::string_view text);

}  // namespace loramenu
