// Feeds arbitrary bytes to the UTF-8 detection and conversion. Checked: the
// same bytes always give the same codes; no more codes than bytes; the
// bytes the console acts on (bell, line ends, cursor moves) come out exactly
// as they went in, and no character becomes one; ASCII stays as it is; each
// code from 128 up is the one its glyph converts to. And the bytes read as
// code page 437 codes, written out in UTF-8 glyph by glyph, are taken for
// UTF-8 exactly when a glyph took more than one byte, and convert back to
// the same codes. The quick detection agrees with a plain walk over the
// characters.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/utf8_text.hpp"
#include "console/cp437.hpp"
#include "console/utf8_char.hpp"

namespace {

using namespace loramenu;

bool is_console_action(unsigned char b) {
  return b == 7 || (b >= 9 && b <= 13) || (b >= 28 && b < 32);
}

std::string console_actions(std::string_view text) {
  std::string out;
  for (const char c : text)
    if (is_console_action(static_cast<unsigned char>(c))) out += c;
  return out;
}

// Whether the text is UTF-8, a character at a time.
bool plainly_utf8(std::string_view text) {
  const std::size_t sample = std::min(text.size(), utf8_sample_size);
  bool multi_byte = false;
  for (std::size_t at = 0; at < sample;) {
    const Utf8Char ch = decode_utf8_char(text.substr(at));
    if (ch.status != Utf8Status::Valid) return false;
    multi_byte = multi_byte || ch.length > 1;
    at += ch.length;
  }
  return multi_byte;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);

  const std::string codes = convert_utf8_text(text);
  if (convert_utf8_text(text) != codes) __builtin_trap();
  if (codes.size() > text.size()) __builtin_trap();
  if (console_actions(codes) != console_actions(text)) __builtin_trap();
  bool ascii = true;
  for (const char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii && codes != text) __builtin_trap();
  for (const char c : codes) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code >= 0x80 && code < 0xFF && convert_utf8_text(cp437_utf8(code)) != std::string(1, c))
      __builtin_trap();
  }

  const bool detected = is_utf8_text(text);
  if (detected != plainly_utf8(text)) __builtin_trap();
  if (detected && ascii) __builtin_trap();
  if (text.size() + 1 < utf8_sample_size && is_utf8_text(std::string(text) + "a") != detected)
    __builtin_trap();

  // The round trip through the glyphs. Codes 0 and 255 are drawn blank.
  std::string glyphs, expected;
  bool multi_byte = false;
  for (const char c : text) {
    const auto code = static_cast<std::uint8_t>(c);
    const std::string_view glyph = is_console_action(code) ? std::string_view() : cp437_utf8(code);
    if (glyph.empty()) {
      glyphs += c;
      expected += c;
    } else {
      glyphs += glyph;
      expected += code == 0 || code == 0xFF ? ' ' : c;
      multi_byte = multi_byte || glyph.size() > 1;
    }
  }
  if (glyphs.size() < utf8_sample_size && is_utf8_text(glyphs) != multi_byte) __builtin_trap();
  if (convert_utf8_text(glyphs) != expected) __builtin_trap();
  return 0;
}
