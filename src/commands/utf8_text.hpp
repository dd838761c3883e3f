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
// What to look at to decide: the sample and three bytes more, so that a
// character that the sample's end cuts is seen whole, or seen broken.
constexpr std::size_t utf8_look_ahead = utf8_sample_size + 3;

// What a character with no cell is shown as: the small black square, which
// no text's own punctuation can be taken for and every terminal can draw.
constexpr std::uint8_t utf8_stand_in = 254;

// Whether a file is a UTF-8 text: the characters that start in its first
// 64 KiB are well-formed and at least one has more than one byte. Give it
// the file's data, all of it or at least utf8_look_ahead bytes of it; a
// character that the data's end cuts is broken, wherever that end is.
bool is_utf8_text(std::string_view data);

// The codes of a UTF-8 text: each character that has a cell becomes its code
// (é 130, ═ 205); one that has none becomes its nearest cells where there
// is an obvious fit (best_fit: the ellipsis as three dots, a soft hyphen as
// nothing), else the stand-in, as each ill-formed sequence does. Bytes
// below 128 stay as they are, so line ends, TAB, BEL and Ctrl-Z keep their
// roles, and no other character becomes one of the codes that the console
// acts on. A byte order mark is dropped.
std::string convert_utf8_text(std::string_view text);

// The same a byte at a time, for a reader that turns a text into codes as
// it reads it and so can count the cells of what it holds.
class Utf8Codes {
 public:
  // Appends to `codes` what this byte completes: nothing inside a
  // character, its codes at its end.
  void add(std::uint8_t byte, std::string& codes) {
    if (byte < 0x80 && have_ == 0) {
      codes += static_cast<char>(byte);
      return;
    }
    add_beyond_ascii(byte, codes);
  }
  // The text ends here: a character that it cuts becomes the stand-in.
  void finish(std::string& codes);

 private:
  void add_beyond_ascii(std::uint8_t byte, std::string& codes);

  char32_t code_ = 0;
  std::size_t have_ = 0;  // bytes of the character so far; 0 between characters
  std::size_t need_ = 0;
  std::uint8_t low_ = 0x80, high_ = 0xBF;  // where the second byte must lie
};

}  // namespace loramenu
