// The one SGR parser: the renderer's forms and what tmux writes back.
#include "support/sgr.hpp"

#include <gtest/gtest.h>

namespace loramenu::testing {
namespace {

TEST(Sgr, ParametersBecomePcColours) {
  struct Case {
    const char* parameters;
    Pen pen;
  };
  const Pen red_on_blue{4, 1};
  const Case cases[] = {
      {"31;44", red_on_blue},  // ANSI and PC swap 1 and 4
      {"33;46", {6, 3}},       // and 3 and 6
      {"0;37;40", {7, 0}},
      {"94;41;5", {9, 4, true}},
      {"6", {-1, -1, true}},
      {"5;25", {}},
      {"31;44;0", {}},
      {"31;44;", {}},  // an empty parameter is a 0
      {"", {}},
      {"31;44;39;49", {}},
      {"93;103", {14, 14}},  // bright backgrounds come back as 8-15
      {"38;5;3;48;5;2", {6, 2}},
      {"38;5;200", {no_pc_colour, -1}},
      // RGB: the VGA's 16 come back as PC colours, marked as RGB.
      {"38;2;170;0;0;44", {4, 1, false, false, false, true, false}},
      {"38;2;170;1;0", {no_pc_colour, -1, false, false, false, true, false}},
      {"38;2;85;255;255;48;2;170;85;0", {11, 6, false, false, false, true, true}},
      {"38;2;170;0;0;31", {4, -1}},  // a plain colour after it is not RGB
      {"38:5:4", {1, -1}},
      {"48:2::1:2:3", {-1, no_pc_colour, false, false, false, false, true}},
      {"48:2::255:255:255", {-1, 15, false, false, false, false, true}},
      {"48:2:0:0:170", {-1, 1, false, false, false, false, true}},
      {"4:3;5", {-1, -1, true}},  // an underline style, then blink
      {"53", {}},                 // overline, which tmux writes as 5:3
      {"5:3", {}},
      {"1;7", {-1, -1, false, true, true}},
      {"1;7;22;27", {}},
  };
  for (const Case& c : cases) {
    Pen pen;
    apply_sgr(pen, c.parameters);
    EXPECT_EQ(pen, c.pen) << "\"" << c.parameters << "\": fg " << pen.fg << " bg " << pen.bg
                          << " blink " << pen.blink;
  }
}

TEST(Sgr, ChangesOnlyWhatItNames) {
  Pen pen{2, 5, true};
  apply_sgr(pen, "97");
  EXPECT_EQ(pen, (Pen{15, 5, true}));
}

}  // namespace
}  // namespace loramenu::testing
