// The nearest PC cells for a Unicode character that code page 437 lacks:
// typographic dashes and quotes as their ASCII forms, the ellipsis as three
// dots, bullets as the small bullet, odd spaces as a space, invisible marks
// as nothing, ligatures spelt out, Latin letters with marks the PC lacks as
// the letter without them. Pure data with a lookup; utf8_text tries
// the character's own cell first and shows a character that is in neither
// as the stand-in.
#pragma once

#include <optional>
#include <string_view>

namespace loramenu {

// The codes that stand for the character, possibly none (a soft hyphen is
// dropped); nothing when no cell is an obvious fit.
std::optional<std::string_view> best_fit(char32_t ch);

}  // namespace loramenu
