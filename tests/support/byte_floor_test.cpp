// The byte floor: what it finds must draw, in libvterm, exactly the cells
// it was asked for, never cost more than a known way of drawing them, and
// reach the least where the least can be worked out by hand.
#include "support/byte_floor.hpp"

#include <gtest/gtest.h>

#include <string>

namespace loramenu::testing {
namespace {

// The floor of `reply` after `history`; an empty history is a terminal
// nothing is known of.
std::string floor_of(const std::string& history, const std::string& reply,
                     FloorOptions options = {}) {
  const TerminalAfter after = terminal_after(history + reply);
  const TerminalBefore before = history.empty() ? TerminalBefore{} : terminal_before(history);
  return floor_bytes(before, after, options);
}

// A screen of the kind the menu draws: a banner band, a box in two colours,
// text in bright and blinking colours, glyphs of more than one byte.
const std::string menu_like =
    "\x1b[?25l\x1b[0;44m\x1b[2J"
    "\x1b[H\x1b[47m  \x1b[4C  \x1b[43m\x1b[8X\x1b[9C\x1b[97;44m  Shareware"
    "\x1b[2;3H\x1b[47m    \x1b[C\x1b[43m  \x1b[44m\x1b[30C\x1b[97mManager"
    "\x1b[6H\x1b[40m\x1b[J"
    "\x1b[8H\x1b[41m    COMMANDS    \x1b[C\x1b[44m "
    "\x1b[9H\x1b[41m \xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 Read\x1b[C\x1b[44m "
    "\x1b[10H\x1b[37;41m Run true\x1b[7X\x1b[8C\x1b[44m "
    "\x1b[12H   Use\x1b[97;5m  ^ v  \x1b[37;25mto"
    "\x1b[25H\x1b[97;41m\x1b[18X\x1b[5CVANTOLA\x1b[7C\x1b[30;47m VANTOLA Software - 1988\x1b[5X";

// What a program may write after each history: whole rows, single cells,
// and runs, from a pen and a cursor it knows.
struct Case {
  const char* what;
  std::string history, reply;
};

const Case cases[] = {
    {"a first frame", "", menu_like},
    {"one highlight moved", menu_like,
     "\x1b[9;2H\x1b[37m\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 Read\x1b[10;2H\x1b[97mRun true"},
    {"a page of text over the last",
     menu_like + "\x1b[14H\x1b[0mold line one\r\nold line two that is longer",
     "\x1b[14Hnew\x1b[K\r\nnew line two\x1b[K\r\n\x1b[44mnext\x1b[K"},
    {"after the last column, the wrap not taken", "\x1b[3;75Hfive!",
     "\x1b[4;1Hnext row\x1b[6;78Habc"},
    {"an erase below in another colour", "\x1b[H\x1b[0mtop",
     "\x1b[5;10H\x1b[45m\x1b[Jband\x1b[7Hbelow"},
    {"colours beyond the sixteen", "\x1b[H",
     "\x1b[38;5;202;48;5;17mwide palette\x1b[38;2;1;2;3mtrue colour"},
    {"a cursor shown at the end", "\x1b[?25l\x1b[H", "\x1b[3;3Hab\x1b[10;20H\x1b[?25h"},
};

TEST(ByteFloor, DrawsTheSameCellsForNoMoreThanTheProgramWrote) {
  for (const Case& c : cases) {
    for (const bool repeat : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (repeat ? ", with REP" : ""));
      const std::string floor = floor_of(c.history, c.reply, {.repeat = repeat});
      EXPECT_EQ(replay_difference(c.history, floor, terminal_after(c.history + c.reply)), "")
          << readable_bytes(floor);
      EXPECT_LE(floor.size(), c.reply.size()) << readable_bytes(floor);
    }
  }
}

TEST(ByteFloor, FindsTheLeastWhereItIsPlain) {
  struct Least {
    const char* what;
    std::string history, reply;
    std::size_t bytes;
    bool repeat = false;
  };
  const Least leasts[] = {
      {"a glyph where the cursor is", "\x1b[H", "A", 1},
      // CR LF, not CUD: one byte less.
      {"the next row's first cell", "\x1b[H", "\x1b[2HA", 3},
      // Down and two back spaces, against CR LF and a move right.
      {"a row down, two cells back", "\x1b[1;10H", "\x1b[2;8HZ", 6},
      // After the last column only CR LF and CUP go on: CR LF and CUF, or
      // CUP, then the glyph.
      {"after the last column", "\x1b[1;80HX", "\x1b[2;5HZ", 7},
      // A back space there is not one cell back on every terminal: CR and
      // a move right, or CHA.
      {"a cell back from after the last column", "\x1b[1;80HX", "\x1b[1;79HZ", 6},
      // CR LF and the unchanged first cell written again, against a move
      // right or a CUP.
      {"a row's second cell", "\x1b[2Hof\x1b[1;5H", "\x1b[2;2Hn", 4},
      {"a row erased", "\x1b[Hhello world\x1b[H", "\x1b[K", 3},
      {"a row painted", "\x1b[H", "\x1b[44m\x1b[K", 8},
      // Nothing known: the cursor hidden, a reset, a clear.
      {"a blank first frame", "", "\x1b[?25l\x1b[0m\x1b[2J", 14},
      {"twenty alike", "\x1b[H", std::string(20, 'x'), 20},
      {"twenty alike with REP", "\x1b[H", std::string(20, 'x'), 6, true},
      {"nothing changed", "\x1b[Hsame", "\x1b[Hsame", 0},
  };
  for (const Least& l : leasts) {
    SCOPED_TRACE(l.what);
    const std::string floor = floor_of(l.history, l.reply, {.repeat = l.repeat});
    EXPECT_EQ(floor.size(), l.bytes) << readable_bytes(floor);
    EXPECT_EQ(replay_difference(l.history, floor, terminal_after(l.history + l.reply)), "");
  }
}

TEST(ByteFloor, NeverScrollsFromTheLastRow) {
  // The shortest way from the end of row 25 to the top is never a line feed.
  const std::string history = "\x1b[25;1Hbottom";
  const std::string floor = floor_of(history, "\x1b[HX");
  EXPECT_EQ(floor.find('\n'), std::string::npos) << readable_bytes(floor);
  EXPECT_EQ(replay_difference(history, floor, terminal_after(history + "\x1b[HX")), "");
}

}  // namespace
}  // namespace loramenu::testing
