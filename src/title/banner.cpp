#include "title/banner.hpp"

#include <string>

namespace loramenu {

namespace {

// One run of spaces in a block letter: its row, first column and width.
struct Run {
  int row, col, width;
};

// clang-format off
// First group, drawn white: V, A, N in cells 3-10, 12-20 and 22-29.
constexpr Run first_group[] = {
    // V
    {1, 3, 2}, {1, 9, 2}, {2, 3, 2}, {2, 9, 2}, {3, 3, 2}, {3, 9, 2}, {4, 5, 2}, {4, 7, 2},
    {5, 6, 2},
    // A, its right stroke one column past its bars
    {1, 12, 8}, {2, 12, 2}, {2, 19, 2}, {3, 12, 8}, {3, 19, 2}, {4, 12, 2}, {4, 19, 2},
    {5, 12, 2}, {5, 19, 2},
    // N
    {1, 22, 2}, {1, 28, 2}, {2, 22, 2}, {2, 24, 2}, {2, 28, 2}, {3, 22, 2}, {3, 25, 2},
    {3, 28, 2}, {4, 22, 2}, {4, 26, 2}, {4, 28, 2}, {5, 22, 2}, {5, 28, 2},
};

// Second group, drawn brown: T, O, L, A in cells 31-38, 40-47, 49-55, 57-64.
constexpr Run second_group[] = {
    // T
    {1, 31, 8}, {2, 34, 2}, {3, 34, 2}, {4, 34, 2}, {5, 34, 2},
    // O
    {1, 40, 8}, {2, 40, 2}, {2, 46, 2}, {3, 40, 2}, {3, 46, 2}, {4, 40, 2}, {4, 46, 2},
    {5, 40, 8},
    // L
    {1, 49, 2}, {2, 49, 2}, {3, 49, 2}, {4, 49, 2}, {5, 49, 7},
    // A
    {1, 57, 8}, {2, 57, 2}, {2, 63, 2}, {3, 57, 8}, {4, 57, 2}, {4, 63, 2}, {5, 57, 2},
    {5, 63, 2},
};
// clang-format on

template <std::size_t N>
void draw_runs(TextScreen& screen, const Run (&runs)[N]) {
  for (const Run& run : runs) {
    write_at(screen, run.row, run.col, std::string(static_cast<std::size_t>(run.width), ' '));
  }
}

}  // namespace

void draw_banner(TextScreen& screen) {
  const std::string band(80, ' ');
  for (int r = 1; r <= 5; ++r) {
    screen.set_colours(7, 1);
    write_at(screen, r, 1, band);
  }
  screen.set_colours(7, 0);
  // The letters are runs of spaces: they show in the background colour.
  screen.set_colours(1, 7);
  draw_runs(screen, first_group);
  // Background 14 shows as brown: only its low three bits count.
  screen.set_colours(1, 14);
  draw_runs(screen, second_group);
  screen.set_colours(15, 1);
  write_at(screen, 2, 67, "Shareware");
  write_at(screen, 4, 67, "Manager");
  draw_footer(screen);
}

void draw_footer(TextScreen& screen) {
  screen.set_colours(15, 4);
  write_at(screen, 23, 1, "     VANTOLA      ");
  screen.set_colours(0, 7);
  write_at(screen, 23, 20, footer_information_line);
  screen.set_colours(7, 0);
}

}  // namespace loramenu
