#include "console/line_entry.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace loramenu::testing {
namespace {

struct KeysRanOut {};

// Key scripts: plain characters are character keys; <Name> is a named key,
// <^X> is Ctrl with X, and <Wait> marks a moment at which the keyboard
// buffer is found empty (before it, every key is typed ahead).
KeyText named_key(const std::string& name) {
  static const std::map<std::string, KeyText> names = {
      {"Enter", "\r"},
      {"BS", "\b"},
      {"Tab", "\t"},
      {"Esc", "\x1b"},
      {"Wait", ""},
      {"Left", extended_key(ext::left)},
      {"Right", extended_key(ext::right)},
      {"Home", extended_key(ext::home)},
      {"End", extended_key(ext::end)},
      {"Ins", extended_key(ext::insert)},
      {"Del", extended_key(ext::del)},
      {"CtrlLeft", extended_key(ext::ctrl_left)},
      {"CtrlRight", extended_key(ext::ctrl_right)},
      {"CtrlEnd", extended_key(ext::ctrl_end)},
      {"CtrlHome", extended_key(ext::ctrl_home)},
      {"CtrlPgUp", extended_key(ext::ctrl_page_up)},
      {"CtrlPrtSc", extended_key(ext::ctrl_prtsc)},
      {"Ctrl2", extended_key(ext::ctrl_2)},
      {"ShiftTab", extended_key(ext::shift_tab)},
      {"Up", extended_key(ext::up)},
      {"Down", extended_key(ext::down)},
      {"PgUp", extended_key(ext::page_up)},
      {"PgDn", extended_key(ext::page_down)},
      {"F1", extended_key(ext::f1)},
      {"F10", extended_key(ext::f10)},
      {"F11", extended_key(ext::f11)},
      {"F12", extended_key(ext::f12)},
      {"AltA", extended_key(30)},
      {"Alt1", extended_key(120)},
      {"ShiftF1", extended_key(84)},
      {"CtrlF12", extended_key(138)},
  };
  if (name.size() == 2 && name[0] == '^')
    return character_key(static_cast<std::uint8_t>(name[1] - 64));
  const auto found = names.find(name);
  if (found == names.end()) throw std::invalid_argument("unknown key " + name);
  return found->second;
}

std::vector<KeyText> parse_script(std::string_view script) {
  std::vector<KeyText> keys;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] == '<' && i + 1 < script.size() && script[i + 1] != '<') {
      const std::size_t close = script.find('>', i + 2);
      keys.push_back(named_key(std::string(script.substr(i + 1, close - i - 1))));
      i = close;
    } else {
      keys.push_back(character_key(static_cast<std::uint8_t>(script[i])));
    }
  }
  return keys;
}

// What the user saw each time the entry waited for a key.
struct Wait {
  CursorShape shape;
  int row, col;
  bool buffer_empty;
  std::string row_text;
};

class ScriptedKeys final : public LineEntryKeys {
 public:
  ScriptedKeys(const TextScreen& screen, std::string_view script)
      : screen_(screen), keys_(parse_script(script)) {}

  bool key_waiting() override { return next_ < keys_.size() && !keys_[next_].empty(); }
  std::optional<KeyText> wait_key(CursorShape shape) override {
    const bool empty = !key_waiting();
    while (next_ < keys_.size() && keys_[next_].empty()) ++next_;
    waits.push_back({shape, screen_.cursor_row(), screen_.cursor_col(), empty,
                     screen_.row_text(screen_.cursor_row())});
    if (next_ == keys_.size()) throw KeysRanOut{};
    return keys_[next_++];
  }

  std::vector<Wait> waits;

 private:
  const TextScreen& screen_;
  std::vector<KeyText> keys_;
  std::size_t next_ = 0;
};

class BeepCount final : public BeepListener {
 public:
  void beep() override { ++count; }
  int count = 0;
};

std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

class LineEntryTest : public ::testing::Test {
 protected:
  LineEntryTest() {
    screen.reset_window();
    screen.set_beep_listener(&beeps);
  }

  // Runs one entry from (row, col) with the script.
  std::optional<std::string> enter(std::string_view script, std::string_view prompt = ">",
                                   int row = 5, int col = 1) {
    screen.set_cursor(row, col);
    keys.emplace(screen, script);
    return prompt_line(screen, *keys, prompt);
  }
  std::string shown(int row) const { return trimmed(screen.row_text(row)); }
  const Wait& last_wait() const { return keys->waits.back(); }

  TextScreen screen;
  BeepCount beeps;
  std::optional<ScriptedKeys> keys;
};

// ---- The editing keys ------------------------------------------------------

struct EditCase {
  const char* keys;  // then a pause, and RETURN
  const char* line;  // row 5 after the prompt ">"
  int col;           // screen cursor when RETURN was read
  CursorShape shape;
  int beeps;
  const char* field;
};

constexpr CursorShape U = CursorShape::Underline;
constexpr CursorShape B = CursorShape::Block;

const EditCase edit_cases[] = {
    {"abc", "abc", 5, U, 0, "abc"},
    // Overwrite and insert.
    {"abc<Home>x", "xbc", 3, U, 0, "xbc"},
    {"abc<Home><Ins>x", "xabc", 3, B, 0, "xabc"},
    {"abcd<Left><Left><Ins>XY", "abXYcd", 6, B, 0, "abXYcd"},
    {"ab<Home><^R>x", "xab", 3, B, 0, "xab"},
    {"ab<Ins><Ins>", "ab", 4, U, 0, "ab"},
    // Keys that switch insert off, and keys that leave it on.
    {"ab<Ins><Left>x", "ax", 4, U, 0, "ax"},
    {"ab<Ins><Home>", "ab", 2, U, 0, "ab"},
    {"ab<Ins><Esc>", "", 2, U, 0, ""},
    {"ab<Ins><^J>", "ab", 4, U, 0, "ab"},
    {"ab<Ins><CtrlEnd>", "ab", 4, U, 0, "ab"},
    {"ab<Ins><BS>", "a", 3, B, 0, "a"},
    {"ab<Ins><Home><Del>", "b", 2, U, 0, "b"},
    {"ab<Ins><^T><^T>", "ab", 4, B, 0, "ab"},
    {"ab<Ins><Tab>", "ab", 10, B, 0, "ab"},
    // Deleting.
    {"abc<Home><BS>", "bc", 2, U, 0, "bc"},
    {"abc<Left><BS>", "ac", 3, U, 0, "ac"},
    {"<BS>", "", 2, U, 0, ""},
    {"abc<Home><Del>", "bc", 2, U, 0, "bc"},
    {"abc<Del>", "abc", 5, U, 0, "abc"},
    {"abcdef<Left><Left><Left><CtrlEnd>", "abc", 5, U, 0, "abc"},
    {"abcdef<Left><Left><Left><^E>", "abc", 5, U, 0, "abc"},
    {"abc<Esc>d", "d", 3, U, 0, "d"},
    {"abc<Left><^U>d", "d", 3, U, 0, "d"},
    // Moving.
    {"<Left>a", "a", 3, U, 0, "a"},
    {"abc<Right>d", "abc d", 7, U, 0, "abc d"},
    {"abc<^\\>d", "abc d", 7, U, 0, "abc d"},
    {"abc<Home><Right>x", "axc", 4, U, 0, "axc"},
    {"abc<^]><^]>x", "axc", 4, U, 0, "axc"},
    {"abc<^K>x<^N>y", "xbcy", 6, U, 0, "xbcy"},
    {"abc<Home><End>d", "abcd", 6, U, 0, "abcd"},
    // Word moves over runs of letters and digits.
    {"one two<CtrlLeft>X", "one Xwo", 7, U, 0, "one Xwo"},
    {"one; two  <CtrlLeft><CtrlLeft>X", "Xne; two", 3, U, 0, "Xne; two"},
    {"a9b-_cd<CtrlLeft>", "a9b-_cd", 7, U, 0, "a9b-_cd"},
    {"a9b-_cd<^B><^B>", "a9b-_cd", 2, U, 0, "a9b-_cd"},
    {"ab--cd<Home><CtrlRight>X", "ab--Xd", 7, U, 0, "ab--Xd"},
    {"ab--cd<Home><^F><^F>X", "ab--cdX", 9, U, 0, "ab--cdX"},
    {"ab<CtrlLeft><CtrlLeft><CtrlRight>X", "abX", 5, U, 0, "abX"},
    // Tab: to the next multiple of 8 in the current mode.
    {"ab<Tab>c", "ab      c", 11, U, 0, "ab      c"},
    {"<Tab>x", "        x", 11, U, 0, "x"},
    {"abcdefghij<Home><Right><Tab>", "a       ij", 10, U, 0, "a       ij"},
    {"abcdefgh<Home>x<Ins><Tab>", "x       bcdefgh", 10, B, 0, "x       bcdefgh"},
    // Keys that do nothing, silently or with a beep.
    {"a<^J>b", "ab", 4, U, 0, "ab"},
    {"a<F1><F10><F11><F12>b", "ab", 4, U, 0, "ab"},
    {"a<Up>b", "ab", 4, U, 1, "ab"},
    {"a<Down><PgUp><PgDn><CtrlHome><CtrlPgUp><CtrlPrtSc>", "a", 3, U, 6, "a"},
    {"a<ShiftTab><Ctrl2><AltA><Alt1><ShiftF1><CtrlF12>", "a", 3, U, 6, "a"},
    {"a<^G><^L><^^><^_>", "a", 3, U, 4, "a"},
    // Other control characters are typed into the line.
    // clang-format off
    {"a<^A><^Z>b", "a\x01\x1a" "b", 6, U, 0, "a\x01\x1a" "b"},
    // clang-format on
};

TEST_F(LineEntryTest, EditingKeys) {
  for (const EditCase& c : edit_cases) {
    SCOPED_TRACE(c.keys);
    screen.clear_window();
    beeps.count = 0;
    const std::string field = enter(std::string(c.keys) + "<Wait><Enter>").value();
    EXPECT_EQ(shown(5), ">" + std::string(c.line));
    EXPECT_EQ(last_wait().row, 5);
    EXPECT_EQ(last_wait().col, c.col);
    EXPECT_EQ(last_wait().shape, c.shape);
    EXPECT_EQ(beeps.count, c.beeps);
    EXPECT_EQ(field, c.field);
    EXPECT_EQ(screen.cursor_row(), 6);
    EXPECT_EQ(screen.cursor_col(), 1);
  }
}

TEST_F(LineEntryTest, PromptAndEchoInTheColoursInForce) {
  screen.set_colours(14, 1);
  enter("ab<Enter>", "Say: ", 5, 10);
  EXPECT_EQ(shown(5), std::string(9, ' ') + "Say: ab");
  for (int col = 10; col <= 16; ++col) EXPECT_EQ(screen.cell(5, col).attr, 0x1E) << col;
  EXPECT_EQ(screen.cell(5, 17).attr, 0x07);
  EXPECT_EQ(keys->waits.front().col, 15);  // right after the prompt, nothing added
}

TEST_F(LineEntryTest, ControlCharactersShowAsGlyphs) {
  enter("<^A><^D><^O><^P><^Q><^S><^V><^W><^X><^Y><^Z>\x7f<Enter>");
  const std::string typed = "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a\x7f";
  EXPECT_EQ(screen.row_text(5).substr(1, typed.size()), typed);
  EXPECT_EQ(screen.cursor_row(), 6);
}

TEST_F(LineEntryTest, CtrlTSwitchesTheFunctionKeyLineAndLeavesTheLine) {
  enter("ab<^T>c<Wait><Enter>");
  EXPECT_TRUE(screen.function_key_line());
  EXPECT_EQ(screen.row_text(25).substr(0, 10), "1       2 ");
  EXPECT_EQ(shown(5), ">abc");
  EXPECT_EQ(keys->waits.back().col, 5);
  enter("<^T><Enter>", ">", 10);
  EXPECT_FALSE(screen.function_key_line());
  EXPECT_EQ(shown(25), "");
}

// ---- Typed-ahead characters and the length limit ---------------------------

TEST_F(LineEntryTest, TypedAheadCharactersShowWhenTheBufferIsFoundEmpty) {
  enter("abc<Wait>d<Wait><Enter>");
  const auto& w = keys->waits;
  ASSERT_EQ(w.size(), 5u);
  // While more keys wait nothing is echoed yet; the group shows before the
  // entry waits with an empty buffer.
  EXPECT_EQ(trimmed(w[1].row_text), ">");
  EXPECT_EQ(trimmed(w[2].row_text), ">");
  EXPECT_TRUE(w[3].buffer_empty);
  EXPECT_EQ(trimmed(w[3].row_text), ">abc");
  EXPECT_EQ(w[3].col, 5);
  EXPECT_EQ(trimmed(w[4].row_text), ">abcd");
}

TEST_F(LineEntryTest, LengthLimit) {
  const std::string full(255, 'x');
  struct Case {
    std::string keys;
    std::string line;
    int beeps;
  } cases[] = {
      // A character past 255 only beeps; overwriting inside the line does not.
      {full + "<Wait>y<Wait>", full, 1},
      {full + "<Wait><Right><Wait>", full, 1},
      {full + "<Wait><Home>y<Wait>", "y" + full.substr(1), 0},
      {full + "<Wait><Home><Ins>y<Wait>", full, 1},
      {full + "<Wait><Tab><Wait>", full, 1},
      // A held group that would pass 255 is refused whole, with one beep...
      {full.substr(5) + "<Wait>abcdefgh<Wait>", full.substr(5), 1},
      // ...while the same keys one by one fill the line and beep for the rest.
      {full.substr(5) + "<Wait>a<Wait>b<Wait>c<Wait>d<Wait>e<Wait>f<Wait>g<Wait>h<Wait>",
       full.substr(5) + "abcde", 3},
      // Groups hold 16 at most: the first 16 are refused, the next 4 fit.
      {full.substr(5) + "<Wait>abcdefghijklmnopqrst<Wait>", full.substr(5) + "qrst", 1},
      // Before an editing key the group is written: here it fits.
      {full.substr(20) + "<Wait>abcdefghijklmnop<Home><Wait>", full.substr(20) + "abcdefghijklmnop",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.substr(250));
    screen.clear_window();
    beeps.count = 0;
    const std::string field = enter(c.keys + "<Enter>", ">", 1).value();
    EXPECT_EQ(field, c.line);
    EXPECT_EQ(beeps.count, c.beeps);
    std::string rows;
    for (int row = 1; row <= 4; ++row) rows += screen.row_text(row);
    EXPECT_EQ(trimmed(rows), ">" + c.line);
  }
}

// ---- The field ---------------------------------------------------------------

TEST(ParseLineField, OneFreeFormField) {
  const struct {
    const char* line;
    std::optional<std::string> field;
  } cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"  \t abc  ", "abc"},
      {"ab cd", "ab cd"},
      {"ab\"cd", "ab\"cd"},
      {"a,b", std::nullopt},
      {",", std::nullopt},
      {"abc ,", std::nullopt},
      {"\"a,b\"", "a,b"},
      {"  \"a,b\"  \t", "a,b"},
      {"\"a b ", "a b "},
      {"\"\"", ""},
      {"\"ab\"c", std::nullopt},
      {"\"ab\" ,", std::nullopt},
      {"\"ab\"\"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_line_field(c.line), c.field) << c.line;
}

TEST_F(LineEntryTest, CommaOutsideQuotesAsksAgain) {
  const std::string field = enter("a,b<Enter>c<Enter>", "? ").value();
  EXPECT_EQ(field, "c");
  EXPECT_EQ(shown(5), "? a,b");
  EXPECT_EQ(shown(6), "");
  EXPECT_EQ(shown(7), "Redo from start");
  EXPECT_EQ(shown(8), "? c");
  EXPECT_EQ(screen.cursor_row(), 9);
  EXPECT_EQ(screen.cursor_col(), 1);
  // The second entry starts afresh, after the prompt written again.
  EXPECT_EQ(keys->waits[4].row, 8);
  EXPECT_EQ(keys->waits[4].col, 3);
}

TEST_F(LineEntryTest, FieldsAcceptedAndRefused) {
  struct Case {
    const char* keys;
    const char* field;
    int redos;
  } cases[] = {
      {"\"a,b\"<Enter>", "a,b", 0},
      {"<Enter>", "", 0},
      {"\"ab\"c<Enter><Enter>", "", 1},
      {"1,2<Enter>3,4<Enter>  5 <Enter>", "5", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    screen.clear_window();
    EXPECT_EQ(enter(c.keys), c.field);
    // Each refusal takes three rows: the line, a passed-over row, the message.
    EXPECT_EQ(screen.cursor_row(), 6 + 3 * c.redos);
    for (int i = 0; i < c.redos; ++i) EXPECT_EQ(shown(7 + 3 * i), "Redo from start");
  }
}

TEST_F(LineEntryTest, RedoAtTheBottomScrollsTheWindow) {
  enter("a,b<Enter>c<Enter>", ">", 25);
  EXPECT_EQ(shown(21), ">a,b");
  EXPECT_EQ(shown(22), "");
  EXPECT_EQ(shown(23), "Redo from start");
  EXPECT_EQ(shown(24), ">c");
  EXPECT_EQ(shown(25), "");
  EXPECT_EQ(screen.cursor_row(), 25);
}

// ---- The break -----------------------------------------------------------------

TEST_F(LineEntryTest, CtrlCMovesToTheEndAndBreaks) {
  EXPECT_EQ(enter("abc<Wait><Home><Ins><^C>"), std::nullopt);
  EXPECT_EQ(screen.cursor_row(), 5);
  EXPECT_EQ(screen.cursor_col(), 5);
  // Characters typed ahead of Ctrl+C are shown first.
  screen.clear_window();
  EXPECT_EQ(enter("xy<^C>"), std::nullopt);
  EXPECT_EQ(shown(5), ">xy");
  EXPECT_EQ(screen.cursor_col(), 4);
}

// ---- The echo on the screen ------------------------------------------------------

std::string pattern(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('A' + i % 26);
  return text;
}

TEST_F(LineEntryTest, EchoWrapsAtTheRightEdge) {
  const std::string typed = pattern(100);
  enter(typed + "<Wait><Enter>", ">", 10, 71);
  EXPECT_EQ(screen.row_text(10).substr(70), ">" + typed.substr(0, 9));
  EXPECT_EQ(screen.row_text(11), typed.substr(9, 80));
  EXPECT_EQ(shown(12), typed.substr(89));
  EXPECT_EQ(keys->waits.back().row, 12);
  EXPECT_EQ(keys->waits.back().col, 12);
  EXPECT_EQ(screen.cursor_row(), 13);
}

TEST_F(LineEntryTest, LineEndingAtTheRightEdgeEndsWithOneAdvance) {
  enter(pattern(79) + "<Wait><Enter>", ">", 10);
  EXPECT_EQ(screen.row_text(10), ">" + pattern(79));
  // The cursor waits where the next character would go.
  EXPECT_EQ(keys->waits.back().row, 11);
  EXPECT_EQ(keys->waits.back().col, 1);
  EXPECT_EQ(screen.cursor_row(), 11);
  EXPECT_EQ(screen.cursor_col(), 1);
}

TEST_F(LineEntryTest, PromptEndingAtTheRightEdge) {
  enter("ab<Wait><Enter>", std::string(80, 'P'), 10);
  EXPECT_EQ(keys->waits.front().row, 11);
  EXPECT_EQ(keys->waits.front().col, 1);
  EXPECT_EQ(shown(11), "ab");
  EXPECT_EQ(screen.cursor_row(), 12);
}

TEST_F(LineEntryTest, EchoAtTheBottomScrollsTheWindowAndTheLineWithIt) {
  screen.set_window(1, 24);
  write_at(screen, 22, 1, "above");
  // The prompt ends at column 75: five characters fit on row 23, the next 80
  // fill row 24 without scrolling, and the 86th scrolls once.
  const std::string typed = pattern(86);
  enter(typed.substr(0, 85) + "<Wait>" + typed.substr(85) + "<Wait><Home>x<Wait><Enter>",
        std::string(75, 'P'), 23);
  const auto& w = keys->waits;
  EXPECT_EQ(w[85].row, 24);  // pending after the last cell of the window
  EXPECT_EQ(w[85].col, 81);
  // Home found the line's start where the scroll had moved it.
  EXPECT_EQ(w[w.size() - 2].row, 22);
  EXPECT_EQ(w[w.size() - 2].col, 76);
  EXPECT_EQ(w.back().row, 22);
  EXPECT_EQ(w.back().col, 77);
  // RETURN on the bottom row scrolls once more.
  EXPECT_EQ(shown(20), "above");
  EXPECT_EQ(screen.row_text(21), std::string(75, 'P') + "x" + typed.substr(1, 4));
  EXPECT_EQ(screen.row_text(22), typed.substr(5, 80));
  EXPECT_EQ(shown(23), typed.substr(85));
  EXPECT_EQ(shown(24), "");
  EXPECT_EQ(screen.cursor_row(), 24);
  EXPECT_EQ(screen.cursor_col(), 1);
}

TEST_F(LineEntryTest, LineStartScrolledOutOfASmallWindowStaysUnwritten) {
  write_at(screen, 9, 1, "keep");
  screen.set_window(10, 11);
  const std::string typed = pattern(200);
  const std::string field = enter(typed + "<Wait><Home>x<Wait><Enter>", ">", 10).value();
  // The edit counts, but nothing outside the window is written for it.
  EXPECT_EQ(field, "x" + typed.substr(1));
  EXPECT_EQ(shown(9), "keep");
  for (int row = 1; row <= 8; ++row) EXPECT_EQ(shown(row), "") << row;
  EXPECT_EQ(keys->waits.back().row_text, typed.substr(79, 80));
}

TEST_F(LineEntryTest, EditingInTheMiddleRedrawsTheRestAndBlanksWhatWasFreed) {
  const std::string typed = pattern(100);
  enter(typed + "<Wait><Home><Del><Del><Wait><Enter>", ">", 10);
  EXPECT_EQ(screen.row_text(10), ">" + typed.substr(2, 79));
  EXPECT_EQ(trimmed(screen.row_text(11)), typed.substr(81));
  EXPECT_EQ(keys->waits.back().col, 2);

  screen.clear_window();
  enter(typed + "<Wait><Home><Ins>12<Wait><Esc><Wait>z<Enter>", ">", 10);
  EXPECT_EQ(keys->waits[keys->waits.size() - 2].row_text, ">" + std::string(79, ' '));
  EXPECT_EQ(shown(10), ">z");
  EXPECT_EQ(shown(11), "");
  EXPECT_EQ(screen.cursor_row(), 11);
}

TEST_F(LineEntryTest, InsertingPushesTheRestOntoTheNextRow) {
  const std::string typed = pattern(79);
  enter(typed + "<Wait><Home><Ins>12<Wait><Enter>", ">", 10);
  EXPECT_EQ(screen.row_text(10), ">12" + typed.substr(0, 77));
  EXPECT_EQ(shown(11), typed.substr(77));
  EXPECT_EQ(keys->waits.back().row, 10);
  EXPECT_EQ(keys->waits.back().col, 4);
  EXPECT_EQ(screen.cursor_row(), 12);
}

}  // namespace
}  // namespace loramenu::testing
