// The title banner across rows 1 to 5 (the maker's name in block letters on
// a blue band) and the footer on row 23. Both leave the colour at 7 on 0
// and do not touch the text window.
#pragma once

#include <string_view>

#include "console/text_screen.hpp"

namespace loramenu {

void draw_banner(TextScreen& screen);
void draw_footer(TextScreen& screen);

// The maker's line in the footer, 60 characters.
inline constexpr std::string_view footer_information_line =
    " VANTOLA Software - 14 Harbour Lane, Port Ellery - 1988     ";

static_assert(footer_information_line.size() == 60);

}  // namespace loramenu
