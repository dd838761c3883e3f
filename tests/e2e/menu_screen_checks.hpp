// Screen checks shared by every end-to-end test: starting the program in a
// directory, the highlight and the menu waiting on a slot, a span of cells
// and a rectangle compared with a picture. What the tests of the actions
// share besides is action_screens'.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "e2e/tmux_driver.hpp"

namespace loramenu::testing {

// The program in dir; shell text before it (a pipe) and after it (a
// redirection) goes into the same command line.
SessionOptions program_in(const std::filesystem::path& dir, std::string_view before = "",
                          std::string_view after = "");
SessionOptions program_in(const TempDir& dir, std::string_view before = "",
                          std::string_view after = "");

// The about panel's prompt, at (21, 25).
// Rows 8 to 21 of the menu started without a command file: the frame with
// the fallback slots.
inline constexpr const char* fallback_menu_rows = R"(
    COMMANDS

 FIX ERROR
 *
 *
 *
 *
 *
 EXIT LORAMENU
 ABOUT VANTOLA

   Use  ^ v  to
  select command;
  RETURN  to run.
)";

inline constexpr const char* about_prompt = " Hit RETURN to continue...    ";

// The row of slot k.
constexpr int slot_row(int slot) { return 10 + slot; }

// A slot's name is bright white on red when highlighted, light grey on red
// otherwise, never blinking; its first cell tells. Slots count from 0.
bool highlighted(const Screen& s, int slot);
bool slot_normal(const Screen& s, int slot);

// The menu waits on this slot: its row bright, its two neighbours normal, the
// cursor hidden and the first frame painted to its last cell.
bool menu_waits_on(const Screen& s, int slot);
::testing::AssertionResult wait_menu_on(TmuxSession& session, int slot);

// A line entry waits with the cursor shown at (row, col).
bool waits_at(const Screen& s, int row, int col);
::testing::AssertionResult wait_prompt(TmuxSession& session, int row, int col);

// Compares the cells of a rectangle, from (first_row, first_col) as wide as
// the block's lines, with a picture of one character per cell.
::testing::AssertionResult region_matches(const Screen& s, int first_row, int first_col,
                                          const std::function<char(const Cell&)>& letter,
                                          std::string_view block);
// The same for the glyphs: each cell's text, a blank for a space.
::testing::AssertionResult region_text(const Screen& s, int first_row, int first_col,
                                       std::string_view block);

// The letters of pictures; of a blank cell, which shows only its
// background, the foreground and blink pictures have '-'.
char fg_letter(const Cell& cell);
char bg_letter(const Cell& cell);
char blink_letter(const Cell& cell);

// Alike to a person: glyph and background, and where the glyph is not
// blank, foreground and blink.
bool same_cell(const Cell& a, const Cell& b);
// A cell as a failure message shows it: 'x' 15 on 4 blinking.
std::string describe_cell(const Cell& cell);

// Every cell of a span: its text and colours, not blinking unless asked
// (of its blanks, the background only).
::testing::AssertionResult span_is(const Screen& s, int row, int col, std::string_view text, int fg,
                                   int bg, bool blink = false);
// The first cell of such a span that differs, as a line of a report, or
// nothing.
std::string span_difference(const Screen& s, int row, int col, std::string_view text, int fg,
                            int bg, bool blink = false);

// Cells that differ between two screens, as runs "row:first-last" in
// reading order; empty when the screens are alike.
std::string changed_cells(const Screen& before, const Screen& after);

}  // namespace loramenu::testing
