// Colour sequences (SGR) read as a terminal reads them: the one parser of
// them in the tests. The virtual terminal applies the renderer's with it,
// the tmux capture parser what tmux writes back (colon forms, 256 colours
// and RGB included). Which parameters the program may send at all is the
// output rule's business (output_rule.hpp), not this one's.
#pragma once

#include <cstdint>
#include <string_view>

namespace loramenu::testing {

// Colours are PC colour numbers: foreground 0-15, background 0-7 with the
// bright backgrounds as 8-15.
inline constexpr int default_colour = -1;  // the terminal's own
inline constexpr int no_pc_colour = -2;    // a colour that has no PC number

struct Pen {
  int fg = default_colour;
  int bg = default_colour;
  bool blink = false;
  bool bold = false;
  bool reverse = false;
  // The colour came as 24-bit RGB (one of the VGA's 16, or no_pc_colour).
  bool fg_rgb = false;
  bool bg_rgb = false;
  bool operator==(const Pen&) const = default;
};

// The PC colour of an ANSI palette index 0-15 (1 and 4, 3 and 6 change
// places), or no_pc_colour.
int pc_colour_of_ansi(long index);
// The PC colour whose VGA value this is, or no_pc_colour.
int pc_colour_of_rgb(long red, long green, long blue);
int pc_colour_of_rgb(std::uint32_t rgb);  // 0xRRGGBB

// The parameters of one "ESC [ ... m", without the ESC [ and the m.
void apply_sgr(Pen& pen, std::string_view parameters);

}  // namespace loramenu::testing
