#include "commands/utf8_text.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "console/cp437.hpp"

namespace loramenu {

namespace {

constexpr bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The codes below 32 that the console acts on instead of drawing: bell, tab,
// line feed, home, form feed, carriage return and the four cursor moves. A
// bullet or a note in a document must not ring the bell or end the line, so
// their pictures never become these codes.
constexpr bool is_console_action(std::uint8_t code) {
  return code == 7 || (code >= 9 && code <= 13) || (code >= 28 && code < 32);
}

using GlyphCode = std::pair<char32_t, std::uint8_t>;

// Each glyph that a document may ask for, with its code, sorted by glyph.
// Built from the glyph table: the pictures of the control codes that the
// console draws, the house of 127 and the codes from 128 up. Codes 0 and
// 255 are drawn as a blank; 255 is the no-break space, which the table
// cannot say.
const std::vector<GlyphCode>& glyph_codes() {
  static const std::vector<GlyphCode> table = [] {
    std::vector<GlyphCode> t;
    for (int code = 1; code < 255; ++code) {
      const auto c = static_cast<std::uint8_t>(code);
      if ((code < 32 && !is_console_action(c)) || code >= 127) t.emplace_back(cp437_glyph(c), c);
    }
    t.emplace_back(U'\u00A0', 255);
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

std::uint8_t code_of(char32_t ch) {
  const std::vector<GlyphCode>& table = glyph_codes();
  const auto at = std::lower_bound(table.begin(), table.end(), GlyphCode{ch, 0});
  if (at != table.end() && at->first == ch) return at->second;
  return utf8_stand_in;
}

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

bool is_utf8_text(std::string_view data) {
  const bool cut_short = data.size() >= utf8_sample_size;
  const std::string_view sample = data.substr(0, utf8_sample_size);
  bool multi_byte = false;
  for (std::size_t at = 0; at < sample.size();) {
    const Utf8Char ch = decode_utf8_char(sample.substr(at));
    if (ch.status == Utf8Status::Invalid) return false;
    // Only the end of the sample can cut a character. Cut at the 64 KiB
    // mark, it goes on in the rest of the file; cut at the file's end, it
    // is broken.
    if (ch.status == Utf8Status::Cut) return cut_short;
    multi_byte = multi_byte || ch.length > 1;
    at += ch.length;
  }
  return multi_byte;
}

std::string convert_utf8_text(std::string_view text) {
  std::string codes;
  codes.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Char ch = decode_utf8_char(text.substr(at));
    at += ch.length;
    if (ch.status != Utf8Status::Valid) {
      codes += static_cast<char>(utf8_stand_in);
    } else if (ch.code < 0x80) {
      codes += static_cast<char>(ch.code);
    } else if (ch.code != U'\uFEFF') {
      // A byte order mark has nothing to show; editors put one at the start
      // of a file.
      codes += static_cast<char>(code_of(ch.code));
    }
  }
  return codes;
}

}  // namespace loramenu
