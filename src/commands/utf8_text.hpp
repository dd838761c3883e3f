// Text written in UTF-8, seen through the PC's character set: telling such
// a text from a code page 437 one, and turning its characters into the codes
// whose glyphs they are. Pure: the viewer and the command file reader read
// the bytes and show the codes; the glyphs themselves are console/cp437's,
// and each character is read by console/utf8_char, as typed keys are.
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
