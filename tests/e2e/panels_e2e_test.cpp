// The panels right of the menu on a real terminal: the about panel and the
// unrecognised-kind notice cell by cell, their prompts with the cursor and
// the bell, the way back to the menu, and "Redo from start", whose rows run
// below the panel and, at the bottom of the screen, scroll all of it.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

#include "e2e/menu_screen_checks.hpp"

namespace loramenu::testing {
namespace {

// A row of text from pieces placed at their columns.
std::string compose(std::initializer_list<std::pair<int, std::string_view>> pieces) {
  std::string row;
  for (const auto& [col, text] : pieces) {
    const std::size_t at = static_cast<std::size_t>(col - 1);
    row.resize(std::max(row.size(), at + text.size()), ' ');
    row.replace(at, text.size(), text);
  }
  return row;
}

// Rows 7 to 21 at the about panel's prompt, started with no command file.
std::string about_rows() {
  const std::string rows[] = {
      compose({{25, "VAN"}, {28, "TOLA"}, {34, "products include:"}}),
      compose({{1, "    COMMANDS"}}),
      compose({{25, "VANFILE........."}, {41, "Card-file database with reports."}}),
      compose(
          {{2, "FIX ERROR"}, {25, "VANLABEL........"}, {41, "Mailing lists and label printing."}}),
      compose({{2, "*"}, {25, "LORAMENU"}, {33, "........Shareware Manager System."}}),
      compose({{2, "*"}, {41, "(This program.)"}}),
      compose({{2, "*"}}),
      compose({{2, "*"}, {25, "Specializing in database applications."}}),
      compose({{2, "*"}}),
      compose({{2, "EXIT LORAMENU"}, {25, "VANTOLA"}}),
      compose({{2, "ABOUT VANTOLA"}, {25, "14 Harbour Lane"}}),
      compose({{25, "Port Ellery PE4 2RD"}}),
      compose({{4, "Use  ^ v  to"}}),
      compose({{3, "select command;"}, {25, "Registration and support: (0555) 014 2271"}}),
      compose({{3, "RETURN  to run."}, {25, about_prompt}}),
  };
  std::string block;
  for (const std::string& row : rows) block += "\n" + row;
  return block;
}

// Columns 19 to 80, rows 7 to 21: the blue panel from column 20 to 78, the
// red bar down column 23 with the second red cell at (21, 24), and the
// blinking prompt in white on red from (21, 25). Columns 19, 79 and 80 are
// not the panel's.
constexpr const char* about_background = R"(
kbbbrbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbkk
kbbbrbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbkk
kbbbrbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbkk
kbbbrbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbkk
kbbbrbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbkk
kbbbrbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbkk
kbbbrbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbkk
kbbbrbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbkk
kbbbrbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbkk
kbbbrbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbkk
kbbbrbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbkk
kbbbrbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbkk
kbbbrbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbkk
kbbbrbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbkk
kbbbrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrbbbbbbbbbbbbbbbbbbbbbbbbkk)";

// W white (15), Y yellow (14), w light grey (7); - a blank cell, whose
// foreground (and blink) cannot be seen.
constexpr const char* about_foreground = R"(
------WWWYYYY--wwwwwwww-wwwwwwww------------------------------
--------------------------------------------------------------
------WWWWWWWWWWWWWWWWYYYYYYYYY-YYYYYYYY-YYYY-YYYYYYYY--------
------WWWWWWWWWWWWWWWWYYYYYYY-YYYYY-YYY-YYYYY-YYYYYYYYY-------
------WWWWWWWWYYYYYYYYYYYYYYYYY-YYYYYYY-YYYYYYY---------------
----------------------YYYYY-YYYYYYYYY-------------------------
--------------------------------------------------------------
------WWWWWWWWWWWW-WW-WWWWWWWW-WWWWWWWWWWWWW------------------
--------------------------------------------------------------
------WWWYYYY-------------------------------------------------
------WW-WWWWWWW-WWWW-----------------------------------------
------WWWW-WWWWWW-WWW-WWW-------------------------------------
--------------------------------------------------------------
------YYYYYYYYYYYY-YYY-YYYYYYYY-YYYYYY-YYY-YYYY---------------
-------WWW-WWWWWW-WW-WWWWWWWWWWW------------------------------)";

constexpr const char* about_blink = R"(
------.......--........-........------------------------------
--------------------------------------------------------------
------.........................-........-....-........--------
------.......................-.....-...-.....-.........-------
------BBBBBBBB.................-.......-.......---------------
----------------------.....-.........-------------------------
--------------------------------------------------------------
------............-..-........-.............------------------
--------------------------------------------------------------
------.......-------------------------------------------------
------..-.......-....-----------------------------------------
------....-......-...-...-------------------------------------
--------------------------------------------------------------
------............-...-........-......-...-....---------------
-------BBB-BBBBBB-BB-BBBBBBBBBBB------------------------------)";

// From the menu on slot 0 to the about panel's prompt.
::testing::AssertionResult open_about_panel(TmuxSession& session) {
  if (auto ok = wait_menu_on(session, 0); !ok) return ok;
  session.send_keys("Up");
  if (auto ok = wait_menu_on(session, 7); !ok) return ok;
  session.send_keys("Enter");
  return wait_prompt(session, 21, 25 + 30);
}

std::size_t count_of(const std::string& bytes, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1))
    ++n;
  return n;
}

// Leaves through the exit slot, going up from the slot the menu is on.
void leave_from(TmuxSession& session, int slot) {
  while (slot != 6) {
    slot = (slot + 7) % 8;
    session.send_keys("Up");
    ASSERT_TRUE(wait_menu_on(session, slot));
  }
  session.send_keys("Enter");
  ASSERT_EQ(session.wait_exit(), 0);
}

TEST(PanelsEndToEnd, AboutPanelCellByCellThenBackToSlotZero) {
  TempDir empty;
  SessionOptions options = program_in(empty);
  options.record_output = true;
  TmuxSession session(options);
  ASSERT_TRUE(wait_menu_on(session, 0));
  const Screen menu = session.capture();
  ASSERT_TRUE(open_about_panel(session));

  const Screen s = session.capture();
  EXPECT_TRUE(rows_match(s, 7, about_rows()));
  EXPECT_TRUE(region_matches(s, 7, 19, bg_letter, about_background));
  EXPECT_TRUE(region_matches(s, 7, 19, fg_letter, about_foreground));
  EXPECT_TRUE(region_matches(s, 7, 19, blink_letter, about_blink));
  EXPECT_TRUE(span_is(s, 7, 34, "products include:", 7, 1));
  EXPECT_TRUE(span_is(s, 11, 25, "LORAMENU", 15, 1, true));
  EXPECT_TRUE(span_is(s, 21, 23, "  ", 7, 4));
  EXPECT_TRUE(span_is(s, 21, 25, about_prompt, 15, 4, true));
  // The entry waits after the prompt with the cursor shown; the menu behind
  // keeps slot 7 bright until the menu comes back.
  EXPECT_TRUE(waits_at(s, 21, 55)) << s.dump();
  EXPECT_TRUE(highlighted(s, 7)) << s.dump();

  // RETURN: the panel erased and the menu on slot 0, with slot 7's row
  // normal again: exactly the screen the program started with.
  session.send_keys("Enter");
  ASSERT_TRUE(wait_menu_on(session, 0));
  const Screen back = session.capture();
  EXPECT_EQ(changed_cells(menu, back), "") << back.dump();
  EXPECT_TRUE(slot_normal(back, 7));

  leave_from(session, 0);
  // One bell, for the panel; the cursor was shown as an underline, once,
  // for its prompt.
  const std::string all = session.output_bytes();
  EXPECT_EQ(count_of(all, "\a"), 1u);
  EXPECT_EQ(count_of(all, "\x1b[4 q"), 1u);
}

TEST(PanelsEndToEnd, UnrecognisedKindNoticeFromSlotThree) {
  TempDir dir;
  dir.write_file("LORAMENU.CMD", crlf("First,ONE.DOC,2\n"
                                      "Second,TWO.DOC,2\n"
                                      "Third,THREE.DOC,2\n"
                                      "Fourth kind,FOUR.DOC,9\n"));
  SessionOptions options = program_in(dir);
  options.record_output = true;
  TmuxSession session(options);
  ASSERT_TRUE(wait_menu_on(session, 0));
  for (int slot = 1; slot <= 3; ++slot) {
    session.send_keys("Down");
    ASSERT_TRUE(wait_menu_on(session, slot));
  }
  session.send_keys("Enter");
  ASSERT_TRUE(wait_prompt(session, 16, 66));

  // Three texts over the empty panel area, no fill of their own, and the
  // prompt "*" blinking white on black right after the last of them.
  const Screen s = session.capture();
  EXPECT_TRUE(span_is(s, 13, 30, " * COMMAND FUNCTION PROBLEM.... *  ", 15, 4, true));
  EXPECT_TRUE(span_is(s, 15, 30, " Contact VANTOLA for assistance... ", 14, 1));
  EXPECT_TRUE(span_is(s, 16, 30, "         Hit RETURN to continue... ", 15, 4));
  EXPECT_TRUE(span_is(s, 16, 65, "*", 15, 0, true));
  // Columns 19 to 80: eleven untouched cells, the 35 of a text, the cell of
  // the prompt and fifteen more.
  std::string background, foreground;
  for (int r = 7; r <= 21; ++r) {
    const char bg = r == 13 || r == 16 ? 'r' : r == 15 ? 'b' : 'k';
    background += "\n" + std::string(11, 'k') + std::string(35, bg) + "k" + std::string(15, 'k');
    // Only the letters show a foreground.
    std::string letters = s.text_at(r, 19, 62);
    for (char& c : letters) c = c == ' ' ? '-' : r == 15 ? 'Y' : 'W';
    foreground += "\n" + letters;
  }
  EXPECT_TRUE(region_matches(s, 7, 19, bg_letter, background));
  EXPECT_TRUE(region_matches(s, 7, 19, fg_letter, foreground));
  for (int r : {7, 8, 9, 10, 11, 12, 14, 17, 18, 19, 20, 21})
    EXPECT_EQ(s.text_at(r, 19, 62), std::string(62, ' ')) << "row " << r << "\n" << s.dump();
  EXPECT_TRUE(highlighted(s, 3)) << s.dump();

  // RETURN: the notice erased, the highlight on slot 0, and slot 3's row
  // left bright, since only the rows of slots 7, 0 and 1 are rewritten.
  session.send_keys("Enter");
  ASSERT_TRUE(wait_menu_on(session, 0));
  const Screen back = session.capture();
  EXPECT_TRUE(highlighted(back, 3)) << back.dump();
  for (int slot : {1, 2, 4, 5, 6, 7}) EXPECT_TRUE(slot_normal(back, slot)) << "slot " << slot;
  for (int r = 7; r <= 21; ++r)
    EXPECT_TRUE(span_is(back, r, 20, std::string(59, ' '), 7, 0)) << "row " << r;

  // A move that does not reach its neighbours leaves it bright; the move
  // onto slot 2 rewrites it.
  session.send_keys("Down");
  ASSERT_TRUE(wait_menu_on(session, 1));
  EXPECT_TRUE(highlighted(session.capture(), 3));
  session.send_keys("Down");
  ASSERT_TRUE(wait_menu_on(session, 2));
  EXPECT_TRUE(slot_normal(session.capture(), 3));

  // The notice beeps before each of its three writes, all in one frame:
  // one bell, after the notice is drawn.
  leave_from(session, 2);
  EXPECT_EQ(count_of(session.output_bytes(), "\a"), 1u);
}

// Where "Redo from start" and the prompt go after a refused line: the row
// below the echo is passed over, the message starts a row of its own at
// column 1 and the prompt the row under it, over whatever was there.
TEST(PanelsEndToEnd, RedoFromStartWritesBelowThePromptThenTakesAPlainReturn) {
  struct Case {
    const char* name;
    const char* command_file;  // empty: none
    const char* keys_to_prompt;
    int prompt_row, prompt_col;
    std::string prompt;
    int prompt_fg, prompt_bg;
  };
  const Case cases[] = {
      {"about panel", "", "Up", 21, 25, about_prompt, 15, 4},
      {"notice", "Odd kind,ODD.DOC,9\r\n", "", 16, 65, "*", 15, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (*c.command_file) dir.write_file("LORAMENU.CMD", c.command_file);
    TmuxSession session(program_in(dir));
    ASSERT_TRUE(wait_menu_on(session, 0));
    if (*c.keys_to_prompt) {
      session.send_keys(c.keys_to_prompt);
      ASSERT_TRUE(wait_menu_on(session, 7));
    }
    session.send_keys("Enter");
    const int echo_col = c.prompt_col + static_cast<int>(c.prompt.size());
    ASSERT_TRUE(wait_prompt(session, c.prompt_row, echo_col));
    const Screen before = session.capture();

    session.send_literal("a,b");
    session.send_keys("Enter");
    const int message_row = c.prompt_row + 2;
    ASSERT_TRUE(wait_prompt(session, message_row + 1, 1 + static_cast<int>(c.prompt.size())));
    const Screen s = session.capture();
    EXPECT_TRUE(span_is(s, c.prompt_row, echo_col, "a,b", c.prompt_fg, c.prompt_bg, true));
    EXPECT_EQ(changed_cells(before, s).find(std::to_string(c.prompt_row + 1) + ":"),
              std::string::npos)
        << "the row after the echo was written\n"
        << s.dump();
    EXPECT_TRUE(span_is(s, message_row, 1, "Redo from start", c.prompt_fg, c.prompt_bg, true));
    EXPECT_TRUE(span_is(s, message_row + 1, 1, c.prompt, c.prompt_fg, c.prompt_bg, true));

    // A plain RETURN is one empty field: accepted, back to the menu.
    session.send_keys("Enter");
    ASSERT_TRUE(session.wait_until(
        [](const Screen& x) { return !x.cursor_visible && highlighted(x, 0) && slot_normal(x, 7); },
        "the menu on slot 0"));
    const Screen back = session.capture();
    for (int r = 7; r <= 21; ++r)
      EXPECT_TRUE(span_is(back, r, 20, std::string(59, ' '), 7, 0)) << "row " << r;
    EXPECT_FALSE(session.exited());
  }
}

// At the about panel the message lands on the footer's row 23 and the
// prompt on row 24. A second refusal there runs off the bottom of the
// window, which is the whole screen: every row moves up, twice, with its
// characters and colours, and the rows that come in at the bottom take the
// prompt's colours, blinking white on red.
TEST(PanelsEndToEnd, RedoFromStartAtTheBottomScrollsTheWholeScreen) {
  TempDir empty;
  TmuxSession session(program_in(empty));
  ASSERT_TRUE(open_about_panel(session));
  session.send_literal(",");
  session.send_keys("Enter");
  ASSERT_TRUE(wait_prompt(session, 24, 31));
  const Screen first = session.capture();
  EXPECT_TRUE(span_is(first, 21, 55, ",", 15, 4, true));
  EXPECT_TRUE(span_is(first, 23, 1, "Redo from start", 15, 4, true));
  // The rest of the footer's red box is still there.
  EXPECT_TRUE(span_is(first, 23, 16, "   ", 15, 4));
  EXPECT_TRUE(span_is(first, 24, 1, about_prompt, 15, 4, true));
  EXPECT_EQ(first.row_text(22), std::string(80, ' '));

  session.send_literal(",");
  session.send_keys("Enter");
  ASSERT_TRUE(wait_prompt(session, 25, 31));
  const Screen second = session.capture();
  Screen expected = first;
  for (int r = 1; r <= 23; ++r)
    for (int c = 1; c <= 80; ++c) expected.at(r, c) = first.at(r + 2, c);
  Cell red;
  red.fg = 15;
  red.bg = 4;
  red.blink = true;
  for (int r = 24; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) expected.at(r, c) = red;
  // The second echo, in the prompt's colours.
  expected.at(22, 31) = red;
  expected.at(22, 31).glyph = ",";
  for (int i = 0; i < 15; ++i) expected.at(24, 1 + i).glyph = std::string(1, "Redo from start"[i]);
  for (int i = 0; i < 30; ++i) expected.at(25, 1 + i).glyph = std::string(1, about_prompt[i]);
  EXPECT_EQ(changed_cells(expected, second), "") << second.dump();

  // A plain RETURN scrolls once more, erases the panel area where it now
  // is and rewrites the rows of slots 0, 7 and 1 where they belong: the
  // menu waits on slot 0 over the shifted screen until the next rebuild.
  session.send_keys("Enter");
  ASSERT_TRUE(session.wait_until(
      [](const Screen& x) { return !x.cursor_visible && highlighted(x, 0); }, "the menu"));
  const Screen back = session.capture();
  EXPECT_TRUE(rows_match(back, 1, compose({{67, "Manager"}})));
  EXPECT_TRUE(rows_match(back, 17, " ABOUT VANTOLAnd;"));
  EXPECT_TRUE(span_is(back, 17, 2, "ABOUT VANTOLA", 7, 4));
  EXPECT_TRUE(rows_match(back, 20, "Redo from start"));
  EXPECT_TRUE(rows_match(back, 23, "Redo from start\n Hit RETURN to continue..."));
  for (int r = 7; r <= 21; ++r)
    EXPECT_TRUE(span_is(back, r, 20, std::string(59, ' '), 7, 0)) << "row " << r;
  EXPECT_FALSE(session.exited());
}

}  // namespace
}  // namespace loramenu::testing
