/*
 * Draws and erases the boxes shown beside the menu. Each notice writes its text, waits at a
 * prompt, then blanks the area with the shared fill and sends the caller back to the menu entry.
 * If the prompt reports false, it returns Break with the panel still on screen. Colours are state
 * held by the screen, so every piece of text depends on the pair set last.
 */
#include "actions/panels.hpp"

#include <string>

#include "errors/location_codes.hpp"

namespace loramenu {

void fill_panel(TextScreen& s) {
  // 59 blanks from column 20 reach column 78, and rows 7 to 21 make 15 lines.
  const std::string blank(59, ' ');
  for (int row = 7; row <= 21; ++row) write_at(s, row, 20, blank);
  s.set_colours(7, 0);
}

namespace {

// The pair stays in force afterwards; later direct writes inherit it unless they set their own.
void write_in(TextScreen& s, int row, int col, int fg, int bg, std::string_view text) {
  s.set_colours(fg, bg);
  write_at(s, row, col, text);
}

}  // namespace

RestartPoint show_about_panel(ProgramControl& control, TextScreen& s) {
  control.step(loc::about_trapping_off);
  control.arrows_off();
  control.step(loc::about_fill);
  s.set_colours(15, 1);
  fill_panel(s);

  control.step(loc::about_texts);
  // Pieces in different colours are placed to abut: "VAN" fills columns 25 to 27, so "TOLA" starts
  // at 28. Changing a text's length means moving its neighbour.
  write_in(s, 7, 25, 15, 1, "VAN");
  write_in(s, 7, 28, 14, 1, "TOLA");
  write_in(s, 7, 34, 7, 1, "products include:");
  write_in(s, 9, 25, 15, 1, "VANFILE.........");
  write_in(s, 9, 41, 14, 1, "Card-file database with reports.");
  write_in(s, 10, 25, 15, 1, "VANLABEL........");
  write_in(s, 10, 41, 14, 1, "Mailing lists and label printing.");
  write_in(s, 11, 25, 31, 1, "LORAMENU");
  write_in(s, 11, 33, 14, 1, "........Shareware Manager System.");
  write_in(s, 12, 41, 14, 1, "(This program.)");
  write_in(s, 14, 25, 15, 1, "Specializing in database applications.");
  write_in(s, 16, 25, 15, 1, "VAN");
  write_in(s, 16, 28, 14, 1, "TOLA");
  write_in(s, 17, 25, 15, 1, "14 Harbour Lane");
  write_in(s, 18, 25, 15, 1, "Port Ellery PE4 2RD");
  write_in(s, 20, 25, 14, 1, "Registration and support: (0555) 014 2271");

  control.step(loc::about_edge);
  s.set_colours(7, 4);
  for (int row = 7; row <= 21; ++row) write_at(s, row, 23, " ");
  // Two cells here carry the edge through column 24, so it meets the prompt that starts at column
  // 25 on the same background.
  write_at(s, 21, 23, "  ");

  control.step(loc::about_prompt);
  s.beep();
  s.set_cursor(21, 25);
  s.set_colours(31, 4);
  if (!prompt_line(s, control, " Hit RETURN to continue...    ")) return RestartPoint::Break;

  control.step(loc::about_erase);
  s.set_colours(7, 0);
  fill_panel(s);
  return RestartPoint::MenuEntry;
}

// Unlike the about panel, this draws over whatever the area holds, without filling it first.
RestartPoint show_unrecognised_kind_notice(ProgramControl& control, TextScreen& s) {
  control.step(loc::notice_texts);
  s.set_cursor(13, 30);
  s.beep();
  s.set_colours(31, 4);
  s.write_text(" * COMMAND FUNCTION PROBLEM.... *  ", Ending::EndLine);
  write_in(s, 15, 30, 14, 1, " Contact VANTOLA for assistance... ");
  s.set_cursor(16, 30);
  s.beep();
  s.set_colours(15, 4);
  s.write_text("         Hit RETURN to continue... ", Ending::EndLine);

  control.step(loc::notice_prompt);
  // The three texts are 35 characters wide from column 30, so column 65 is the first cell after
  // them.
  s.set_cursor(16, 65);
  s.beep();
  s.set_colours(31, 0);
  if (!prompt_line(s, control, "*")) return RestartPoint::Break;

  control.step(loc::notice_erase);
  s.set_colours(7, 0);
  // Blanks the whole area, not just the three rows written, so earlier panel contents go too.
  fill_panel(s);
  return RestartPoint::MenuEntry;
}

}  // namespace loramenu
