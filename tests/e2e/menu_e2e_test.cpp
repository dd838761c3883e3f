// The real program's menu in an 80 x 25 pane: the frame and help box cell by
// cell, the names it reads, the highlight moved by the terminal's arrow keys,
// the keys it ignores, a RETURN typed ahead and the exit slot.
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/menu_screen_checks.hpp"

namespace loramenu::testing {
namespace {

const std::filesystem::path sample_collection = LORAMENU_SOURCE_DIR "/examples/collection";

// Rows 8 to 21, columns 1 to 19, with no command file and slot 0
// highlighted. Column 17 and row 9 are never drawn, nor is column 19.
constexpr const char* frame_background = R"(
rrrrrrrrrrrrrrrrkbk
kkkkkkkkkkkkkkkkkbk
rrrrrrrrrrrrrrrrkbk
rrrrrrrrrrrrrrrrkbk
rrrrrrrrrrrrrrrrkbk
rrrrrrrrrrrrrrrrkbk
rrrrrrrrrrrrrrrrkbk
rrrrrrrrrrrrrrrrkbk
rrrrrrrrrrrrrrrrkbk
rrrrrrrrrrrrrrrrkbk
kkkkkkkkkkkkkkkkkbk
bbbbbbbbbbbbbbbbbbk
bbbbbbbbbbbbbbbbbbk
bbbbbbbbbbbbbbbbbbk)";

// - is a blank cell, whose foreground and blink cannot be seen.
constexpr const char* frame_foreground = R"(
----WWWWWWWW-------
-------------------
-WWW-WWWWW---------
-w-----------------
-w-----------------
-w-----------------
-w-----------------
-w-----------------
-wwww-wwwwwwww-----
-wwwww-wwwwwww-----
-------------------
---www--W-W--ww----
--wwwwww-wwwwwwww--
--WWWWWW--ww-wwww--)";

constexpr const char* frame_blink = R"(
----........-------
-------------------
-...-.....---------
-.-----------------
-.-----------------
-.-----------------
-.-----------------
-.-----------------
-....-........-----
-.....-.......-----
-------------------
---...--B-B--..----
--......-........--
--BBBBBB--..-....--)";

TEST(MenuEndToEnd, FrameAndHelpBoxCellByCellWithoutACommandFile) {
  TempDir empty;
  TmuxSession session(program_in(empty));
  ASSERT_TRUE(wait_menu_on(session, 0));
  const Screen s = session.capture();

  EXPECT_TRUE(rows_match(s, 7, "\n"));
  EXPECT_TRUE(rows_match(s, 8, fallback_menu_rows));
  EXPECT_TRUE(region_matches(s, 8, 1, bg_letter, frame_background));
  EXPECT_TRUE(region_matches(s, 8, 1, fg_letter, frame_foreground));
  EXPECT_TRUE(region_matches(s, 8, 1, blink_letter, frame_blink));
  // The blinking texts are bright white on the help box's blue.
  EXPECT_TRUE(span_is(s, 19, 9, "^ v", 15, 1, true));
  EXPECT_TRUE(span_is(s, 21, 3, "RETURN", 15, 1, true));
  EXPECT_TRUE(span_is(s, 19, 1, "   Use  ", 7, 1));
  EXPECT_TRUE(span_is(s, 21, 9, "  to run. ", 7, 1));
}

TEST(MenuEndToEnd, NamesOfTheSampleCollection) {
  TmuxSession session(program_in(sample_collection));
  ASSERT_TRUE(wait_menu_on(session, 0));
  const Screen s = session.capture();
  EXPECT_TRUE(rows_match(s, 10, R"(
 Read the manual
 List the files
 Today
 Browse folder
 Order form
 *
 EXIT LORAMENU
 ABOUT VANTOLA)"));
  // A name of fifteen characters fills the box up to column 16, all of it
  // highlighted; the column after it stays undrawn.
  EXPECT_TRUE(span_is(s, 10, 2, "Read the manual", 15, 4));
  EXPECT_TRUE(span_is(s, 10, 17, " ", 7, 0));
  EXPECT_TRUE(span_is(s, 11, 1, " List the files ", 7, 4));
}

// The cells a move of the highlight changes: the name of the slot left and
// the name of the slot reached, and only in colour, so only their letters
// (a blank shows no foreground).
std::string name_cells(const Screen& s, int slot, int length) {
  const int row = slot_row(slot);
  std::string runs;
  for (int c = 2; c <= 1 + length; ++c) {
    if (s.at(row, c).blank()) continue;
    int end = c;
    while (end < 1 + length && !s.at(row, end + 1).blank()) ++end;
    runs += (runs.empty() ? "" : " ") + std::to_string(row) + ":" + std::to_string(c) + "-" +
            std::to_string(end);
    c = end;
  }
  return runs;
}

std::string move_cells(const Screen& s, int from, int to, const std::vector<int>& lengths) {
  const std::string a = name_cells(s, from, lengths[static_cast<std::size_t>(from)]);
  const std::string b = name_cells(s, to, lengths[static_cast<std::size_t>(to)]);
  return from < to ? a + " " + b : b + " " + a;
}

bool same_text(const Screen& a, const Screen& b) {
  for (int r = 1; r <= a.rows(); ++r)
    if (a.row_text(r) != b.row_text(r)) return false;
  return true;
}

TEST(MenuEndToEnd, ArrowsMoveTheHighlightRoundTheEightSlots) {
  TmuxSession session(program_in(sample_collection));
  ASSERT_TRUE(wait_menu_on(session, 0));
  const std::vector<int> lengths = {15, 14, 5, 13, 10, 1, 13, 13};

  struct Move {
    const char* key;
    int from;
    int to;
  };
  // Down all the way round, then Up across the wrap the other way.
  const std::vector<Move> moves = {{"Down", 0, 1}, {"Down", 1, 2}, {"Down", 2, 3}, {"Down", 3, 4},
                                   {"Down", 4, 5}, {"Down", 5, 6}, {"Down", 6, 7}, {"Down", 7, 0},
                                   {"Up", 0, 7},   {"Up", 7, 6},   {"Down", 6, 7}, {"Down", 7, 0}};
  Screen before = session.capture();
  for (const Move& m : moves) {
    SCOPED_TRACE(std::string(m.key) + " from slot " + std::to_string(m.from));
    session.send_keys(m.key);
    ASSERT_TRUE(wait_menu_on(session, m.to));
    const Screen after = session.capture();
    for (int slot = 0; slot < 8; ++slot)
      EXPECT_EQ(highlighted(after, slot), slot == m.to) << "slot " << slot << "\n" << after.dump();
    EXPECT_TRUE(span_is(after, slot_row(m.to), 2,
                        after.text_at(slot_row(m.to), 2, lengths[static_cast<std::size_t>(m.to)]),
                        15, 4));
    EXPECT_TRUE(same_text(before, after)) << after.dump();
    EXPECT_EQ(changed_cells(before, after), move_cells(after, m.from, m.to, lengths));
    before = after;
  }
}

TEST(MenuEndToEnd, ArrowsWithShiftCtrlOrAltMoveTheHighlightToo) {
  TempDir empty;
  TmuxSession session(program_in(empty));
  ASSERT_TRUE(wait_menu_on(session, 0));
  struct Case {
    const char* key;
    int to;
  };
  for (const Case& c : {Case{"S-Up", 7}, Case{"C-Down", 0}, Case{"M-Down", 1}, Case{"C-Up", 0},
                        Case{"S-Down", 1}, Case{"M-Up", 0}}) {
    SCOPED_TRACE(c.key);
    session.send_keys(c.key);
    ASSERT_TRUE(wait_menu_on(session, c.to));
  }
}

TEST(MenuEndToEnd, KeysOtherThanReturnDoNothing) {
  // Slot 0 pages through a long document, so a key taken for RETURN would
  // open it early and the RETURN at the end would find it past its first
  // page (no key here quits it, and it is too long to come round again).
  TempDir dir;
  dir.write_file("LORAMENU.CMD", crlf("Long document,LONG.DOC,2\nNothing,NOTHING.DOC,2\n"));
  std::string document;
  for (int i = 1; i <= 400; ++i) document += "Line " + std::to_string(i) + "\r\n";
  dir.write_file("LONG.DOC", document);
  TmuxSession session(program_in(dir));
  ASSERT_TRUE(wait_menu_on(session, 0));

  // One read each, so that none runs into the next as an escape sequence
  // (Escape comes first: followed at once by RETURN it would make Alt+RETURN).
  // Ctrl+C is an ordinary key at the menu, and a line feed is not a RETURN.
  const std::vector<std::string> keys = {"Escape", "a",    "Z",   "Space",  "Tab",   "BSpace",
                                         "C-c",    "C-j",  "C-d", "C-z",    "C-\\",  "Left",
                                         "Right",  "Home", "End", "PageUp", "NPage", "IC",
                                         "DC",     "F1",   "F10", "F12",    "M-x",   "BTab"};
  for (const std::string& key : keys) session.send_keys(key);

  // The keys ahead of it in the buffer are taken first: when this RETURN
  // acts, none of them has moved the highlight or acted.
  session.send_keys("Enter");
  ASSERT_TRUE(session.wait_for_text(23, "Hit C to continue"));
  const Screen s = session.capture();
  EXPECT_NE(s.row_text(6).find("DOCUMENTATION"), std::string::npos) << s.dump();
  EXPECT_TRUE(rows_match(s, 7, "Line 1")) << s.dump();
  EXPECT_TRUE(rows_match(s, 22, "Line 16")) << s.dump();
  EXPECT_FALSE(session.exited());
}

TEST(MenuEndToEnd, AReturnTypedAheadAtAPromptActsOnSlotZeroAtOnce) {
  TempDir empty;
  TmuxSession session(program_in(empty));
  ASSERT_TRUE(wait_menu_on(session, 0));
  session.send_keys("Up");
  ASSERT_TRUE(wait_menu_on(session, 7));
  session.send_keys("Enter");
  ASSERT_TRUE(session.wait_until(
      [](const Screen& s) {
        return s.cursor_visible && s.text_at(21, 25, 30) == " Hit RETURN to continue...    ";
      },
      "the about panel's prompt"));

  // Both in one read: the first ends the entry, the second waits in the
  // buffer for the menu, which acts on slot 0 (FIX ERROR, an unknown kind).
  session.send_keys(std::vector<std::string>{"Enter", "Enter"});
  ASSERT_TRUE(session.wait_until(
      [](const Screen& s) {
        return s.cursor_visible && s.text_at(13, 30, 35) == " * COMMAND FUNCTION PROBLEM.... *  ";
      },
      "the unrecognised-kind notice"));
  const Screen s = session.capture();
  EXPECT_TRUE(highlighted(s, 0)) << s.dump();
  EXPECT_TRUE(slot_normal(s, 7)) << s.dump();
  // The about panel's texts are gone under the notice.
  EXPECT_EQ(s.text_at(7, 25, 7), "       ") << s.dump();
}

TEST(MenuEndToEnd, ReturnOnSlotSixLeavesWhenTheFileNamesIt) {
  TempDir dir;
  dir.write_file("LORAMENU.CMD", crlf("One,ONE.DOC,2\n"
                                      "Two,TWO.DOC,2\n"
                                      "Three,THREE.DOC,2\n"
                                      "Four,FOUR.DOC,2\n"
                                      "Five,FIVE.DOC,2\n"
                                      "Six,SIX.DOC,2\n"
                                      "Touch a file,touch RAN,1\n"
                                      "Eighth,EIGHT.DOC,2\n"));
  TmuxSession session(program_in(dir));
  ASSERT_TRUE(wait_menu_on(session, 0));
  const Screen menu = session.capture();
  EXPECT_TRUE(rows_match(menu, 16, " Touch a file\n ABOUT VANTOLA")) << menu.dump();

  session.send_keys("Up");
  ASSERT_TRUE(wait_menu_on(session, 7));
  session.send_keys("Up");
  ASSERT_TRUE(wait_menu_on(session, 6));
  session.send_keys("Enter");
  ASSERT_EQ(session.wait_exit(), 0);

  const Screen s = session.capture();
  EXPECT_TRUE(span_is(s, 1, 1, " VANTOLA ", 15, 1));
  EXPECT_TRUE(span_is(s, 1, 10, "Shareware ", 14, 1));
  for (int r = 2; r <= 25; ++r) EXPECT_EQ(s.row_text(r), std::string(80, ' ')) << "row " << r;
  EXPECT_EQ(s.cursor_row, 2);
  EXPECT_EQ(s.cursor_col, 1);
  EXPECT_TRUE(s.cursor_visible);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "RAN")) << "slot 6 ran its command";
  EXPECT_EQ(session.stty_after(), session.stty_before());
  EXPECT_TRUE(session.modes_restored());
}

}  // namespace
}  // namespace loramenu::testing
