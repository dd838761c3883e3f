#include "commands/utf8_text.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "commands/best_fit.hpp"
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

// Appends the cells of one character: its own, its best fit or the stand-in.
void append_codes(char32_t ch, std::string& codes) {
  // A byte order mark has nothing to show; editors put one at the start
  // of a file.
  if (ch == U'\uFEFF') return;
  const std::vector<GlyphCode>& table = glyph_codes();
  const auto at = std::lower_bound(table.begin(), table.end(), GlyphCode{ch, 0});
  if (at != table.end() && at->first == ch) {
    codes += static_cast<char>(at->second);
  } else if (const std::optional<std::string_view> fit = best_fit(ch)) {
    codes += *fit;
  } else {
    codes += static_cast<char>(utf8_stand_in);
  }
}

bool only_ascii(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return (word & 0x8080808080808080u) == 0;
}

}  // namespace

bool is_utf8_text(std::string_view data) {
  const std::size_t sample = std::min(data.size(), utf8_sample_size);
  bool multi_byte = false;
  std::size_t at = 0;
  while (at < sample) {
    // Most documents are mostly ASCII: eight bytes at a time.
    while (at + 8 <= sample && only_ascii(data.data() + at)) at += 8;
    if (at == sample) break;
    if (static_cast<unsigned char>(data[at]) < 0x80) {
      ++at;
      continue;
    }
    // A character that starts in the sample may end in the bytes after it.
    const Utf8Char ch = decode_utf8_char(data.substr(at));
    if (ch.status != Utf8Status::Valid) return false;
    multi_byte = true;
    at += ch.length;
  }
  return multi_byte;
}

std::string convert_utf8_text(std::string_view text) {
  std::string codes;
  codes.reserve(text.size());
  Utf8Codes converter;
  for (const char c : text) converter.add(static_cast<std::uint8_t>(c), codes);
  converter.finish(codes);
  return codes;
}

void Utf8Codes::finish(std::string& codes) {
  if (have_ != 0) codes += static_cast<char>(utf8_stand_in);
  have_ = 0;
}

void Utf8Codes::add_beyond_ascii(std::uint8_t byte, std::string& codes) {
  if (have_ != 0) {
    const bool fits = have_ == 1 ? byte >= low_ && byte <= high_ : (byte & 0xC0) == 0x80;
    if (fits) {
      code_ = (code_ << 6) | (byte & 0x3F);
      if (++have_ == need_) {
        have_ = 0;
        append_codes(code_, codes);
      }
      return;
    }
    // The good start of a broken character is one stand-in; the byte that
    // broke it starts afresh.
    codes += static_cast<char>(utf8_stand_in);
    have_ = 0;
    if (byte < 0x80) {
      codes += static_cast<char>(byte);
      return;
    }
  }
  // The lead byte rules out overlong forms, surrogates and anything past
  // U+10FFFF, as it does for decode_utf8_char.
  const Utf8Lead lead = read_utf8_lead(byte);
  if (lead.length == 0) {
    codes += static_cast<char>(utf8_stand_in);
    return;
  }
  need_ = lead.length;
  code_ = lead.bits;
  low_ = lead.low;
  high_ = lead.high;
  have_ = 1;
}

}  // namespace loramenu
