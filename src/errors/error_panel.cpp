/*
 * Shows a failure as a coloured panel, then undoes what the interrupted work may have left behind
 * before control goes back to a restart. The advice depends first on where the failure struck and
 * only then on its number. Each stage announces its own step before acting, so the recorded
 * location follows the panel's progress; the failure's own number and location arrive as
 * parameters and stay usable throughout.
 */
#include "errors/error_panel.hpp"

#include <string>

#include "actions/panels.hpp"
#include "errors/location_codes.hpp"
#include "title/banner.hpp"

namespace loramenu {

namespace {

constexpr MessageSet interpreter_set{
    "File problem...COMMAND.COM must be", "in same directory as LORAMENU. Copy",
    "from MS/DOS directory.", "EXAMPLE: A>COPY C:\\MSDOS\\COMMAND.COM A:"};
constexpr MessageSet system_set{"System problem...", "", "Restarting LORAMENU.", ""};
constexpr MessageSet disk_set{"Disk drive problem...check disk", "and drive.",
                              "Protection, media or connections", "Check disk drive door."};
constexpr MessageSet file_set{"File problem...check files on", "disk and their paths.",
                              "Check controller, or space.", "Check for missing files."};
constexpr MessageSet other_set{"CALL VANTOLA FOR ASSISTANCE", "", "", ""};

}  // namespace

// Location outranks number: 53 at run_command gives interpreter_set, while 53 at any other step
// gives file_set.
MessageSet message_set(ErrorNumber number, LocationCode location) {
  if (location == loc::run_command) return interpreter_set;
  switch (number) {
    case 7: return system_set;
    case 24:
    case 25:
    case 27:
    case 57:
    case 61:
    case 68:
    case 70:
    case 71:
    case 72: return disk_set;
    case 53:
    case 55:
    case 64:
    case 75:
    case 76: return file_set;
    // Numbers without a case of their own, such as 5, 52 or 62, end here.
    default: return other_set;
  }
}

Next show_error_panel(Program& program, ErrorNumber number, LocationCode location) {
  TextScreen& s = program.screen();
  program.step(loc::panel_trapping_off);
  // Steps are where arrow events are delivered, and one delivered further down would jump out of
  // the panel before the clean-up.
  program.arrows_off();
  program.step(loc::panel_fill);
  s.set_colours(15, 4);
  fill_panel(s);

  program.step(loc::panel_title);
  s.beep();
  s.set_colours(31, 4);
  write_at(s, 8, 25, "* ERROR *");

  program.step(loc::panel_code);
  s.beep();
  s.set_colours(15, 4);
  s.set_cursor(10, 25);
  s.write_text("VANTOLA ERROR CODE ", Ending::StayOnLine);
  s.write_integer(number, Ending::StayOnLine);
  s.write_text("-", Ending::StayOnLine);
  s.write_integer(location, Ending::EndLine);

  program.step(loc::panel_messages);
  const MessageSet lines = message_set(number, location);
  for (std::size_t i = 0; i < lines.size(); ++i) program.error_lines[i] = std::string(lines[i]);
  // Row 16 is left out, which sets the fourth line apart from the first three.
  constexpr int rows[4] = {13, 14, 15, 17};
  for (std::size_t i = 0; i < lines.size(); ++i) write_at(s, rows[i], 25, program.error_lines[i]);

  program.step(loc::panel_prompt);
  s.set_cursor(19, 25);
  prompt_line(program, "Hit RETURN to continue... ");

  program.step(loc::panel_erase);
  s.set_colours(7, 0);
  fill_panel(s);
  program.step(loc::panel_close);
  // A failure in the middle of reading leaves its file open; the restart must not inherit it.
  program.files.close_all_files();
  program.step(loc::panel_window);
  s.set_window(1, 24);
  program.step(loc::panel_title_bar);
  s.set_colours(7, 0);
  write_at(s, 6, 1, std::string(80, ' '));
  program.step(loc::panel_footer);
  // The flag has to be read before it is reset below, or the footer would never be redrawn.
  if (program.viewer_used == "YES") draw_footer(s);
  program.step(loc::panel_flag);
  program.viewer_used = "NO";
  program.step(loc::panel_clear_table);
  // Taken by reference, since blanking a copy would leave the old entries in the table.
  for (CommandEntry& entry : program.table) entry = CommandEntry{};
  program.step(loc::panel_resume);
  // Clears the recorded error, so it waits until the clean-up is done.
  program.resume();
  return {location == loc::run_command ? RestartPoint::FullRestart : RestartPoint::ReloadRestart};
}

}  // namespace loramenu
