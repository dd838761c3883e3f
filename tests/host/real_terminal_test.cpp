// Which terminals the program refuses to draw on: one whose type says it
// cannot move the cursor, and one that says nothing of itself at all.
#include "host/real_terminal.hpp"

#include <gtest/gtest.h>

namespace loramenu::host {
namespace {

TEST(CannotDrawOn, DumbOrNeitherTypeNorSize) {
  const TerminalSize sized{80, 25}, unsized{0, 0};
  struct Case {
    const char* term;
    TerminalSize size;
    bool refused;
  } cases[] = {
      {"dumb", sized, true},
      {"dumb", unsized, true},
      {nullptr, unsized, true},
      {"", unsized, true},
      {nullptr, {80, 0}, true},
      // A size without a type, or a type without a size, is enough to go on.
      {nullptr, sized, false},
      {"", sized, false},
      {"xterm-256color", unsized, false},
      {"tmux-256color", sized, false},
      {"dumb-but-not", sized, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cannot_draw_on(c.term, c.size) != nullptr, c.refused)
        << (c.term ? c.term : "(unset)") << " " << c.size.cols << "x" << c.size.rows;
}

}  // namespace
}  // namespace loramenu::host
