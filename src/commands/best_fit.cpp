#include "commands/best_fit.hpp"

#include <algorithm>
#include <array>
#include <iterator>

namespace loramenu {

namespace {

struct Fit {
  char32_t ch;
  std::string_view codes;
};

// Sorted by character. Only fits that a reader would not stop at: a mark
// that merely looks alike, or a letter of another script, stays the
// stand-in. Codes are code page 437: 249 is the small bullet.
constexpr Fit fits[] = {
    {U'\u00AD', ""},  // soft hyphen: shown only where a line breaks, never here
    // Ligatures.
    {U'\u0132', "IJ"},
    {U'\u0133', "ij"},
    {U'\u0152', "OE"},
    {U'\u0153', "oe"},
    // Modifier letters used as apostrophes and quotes.
    {U'\u02B9', "'"},
    {U'\u02BA', "\""},
    {U'\u02BB', "'"},
    {U'\u02BC', "'"},
    {U'\u02C6', "^"},
    {U'\u02C8', "'"},
    {U'\u02DC', "~"},
    // Spaces of other widths, and marks that take no room.
    {U'\u2000', " "},
    {U'\u2001', " "},
    {U'\u2002', " "},
    {U'\u2003', " "},
    {U'\u2004', " "},
    {U'\u2005', " "},
    {U'\u2006', " "},
    {U'\u2007', " "},
    {U'\u2008', " "},
    {U'\u2009', " "},
    {U'\u200A', " "},
    {U'\u200B', ""},  // zero width space
    {U'\u200C', ""},  // zero width non-joiner
    {U'\u200D', ""},  // zero width joiner
    {U'\u200E', ""},  // left-to-right mark
    {U'\u200F', ""},  // right-to-left mark
    // Hyphens and dashes.
    {U'\u2010', "-"},
    {U'\u2011', "-"},
    {U'\u2012', "-"},
    {U'\u2013', "-"},
    {U'\u2014', "-"},
    {U'\u2015', "-"},
    // Quotes.
    {U'\u2018', "'"},
    {U'\u2019', "'"},
    {U'\u201A', "'"},
    {U'\u201B', "'"},
    {U'\u201C', "\""},
    {U'\u201D', "\""},
    {U'\u201E', "\""},
    {U'\u201F', "\""},
    // Bullets and leaders.
    {U'\u2022', "\xF9"},
    {U'\u2023', "\xF9"},
    {U'\u2024', "."},
    {U'\u2025', ".."},
    {U'\u2026', "..."},
    {U'\u2027', "\xFA"},  // hyphenation point: the middle dot
    {U'\u202F', " "},     // narrow no-break space
    {U'\u2032', "'"},     // prime
    {U'\u2033', "\""},    // double prime
    {U'\u2035', "`"},
    {U'\u2039', "<"},
    {U'\u203A', ">"},
    {U'\u2043', "-"},  // hyphen bullet
    {U'\u2044', "/"},  // fraction slash
    {U'\u204C', "\xF9"},
    {U'\u204D', "\xF9"},
    {U'\u205F', " "},  // medium mathematical space
    {U'\u2060', ""},   // word joiner
    {U'\u2212', "-"},  // minus sign
    {U'\u2215', "/"},  // division slash
    {U'\u2216', "\\"},
    {U'\u2217', "*"},
    {U'\u2223', "|"},
    {U'\u22C5', "\xFA"},  // dot operator
    {U'\u25CF', "\xF9"},  // black circle, as bullets are drawn
    {U'\u25E6', "\xF9"},  // white bullet
    {U'\u2E3A', "--"},    // two-em dash
    {U'\u2E3B', "---"},   // three-em dash
    {U'\u3000', " "},     // ideographic space
    // Ligatures of the alphabetic presentation forms.
    {U'\uFB00', "ff"},
    {U'\uFB01', "fi"},
    {U'\uFB02', "fl"},
    {U'\uFB03', "ffi"},
    {U'\uFB04', "ffl"},
    {U'\uFB05', "st"},
    {U'\uFB06', "st"},
    {U'\uFE58', "-"},  // small em dash
    {U'\uFE63', "-"},  // small hyphen-minus
    {U'\uFEFF', ""},   // byte order mark, and zero width no-break space
    {U'\uFF0D', "-"},  // fullwidth hyphen-minus
};

constexpr bool sorted() {
  for (std::size_t i = 1; i < std::size(fits); ++i)
    if (fits[i - 1].ch >= fits[i].ch) return false;
  return true;
}
static_assert(sorted(), "the fits are looked up by halving: keep them in order");

}  // namespace

std::optional<std::string_view> best_fit(char32_t ch) {
  const auto at = std::lower_bound(std::begin(fits), std::end(fits), ch,
                                   [](const Fit& fit, char32_t c) { return fit.ch < c; });
  if (at == std::end(fits) || at->ch != ch) return std::nullopt;
  return at->codes;
}

}  // namespace loramenu
