#include "commands/utf8_text.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "console/cp437.hpp"
#include "console/utf8_char.hpp"

namespace loramenu {

namespace {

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
