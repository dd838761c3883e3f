/*
 * Turns a failure into a message for the user and a place to carry on from. The number and
 * location first choose a set of four text lines, which are drawn with both codes in the
 * right-hand panel. Once the prompt is answered, the screen, the open files and the shared program
 * state are put back in order, and the location alone decides which restart the caller gets.
 */
#include "actions/error_panel.hpp"

#include <string>

#include "actions/panels.hpp"
#include "errors/location_codes.hpp"
#include "title/banner.hpp"

namespace loramenu {

namespace {

// The first three strings go on adjoining rows and the fourth below a gap, so a sentence may run
// through the first three only. Text starts at column 25 and the panel ends at 78, which leaves 54
// characters a line.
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

MessageSet message_set(ErrorNumber number, LocationCode location) {
  // Tested before the number, so file_not_found while running a command gives the COMMAND.COM
  // advice, not the file set.
  if (location == loc::run_command) return interpreter_set;
  switch (number) {
    case err::out_of_memory: return system_set;
    case err::device_timeout:
    case err::device_fault:
    case err::out_of_paper:
    case err::device_io_error:
    case err::disk_full:
    case err::device_unavailable:
    case err::permission_denied:
    case err::disk_not_ready:
    case err::disk_media_error: return disk_set;
    case err::file_not_found:
    case err::file_already_open:
    case err::bad_file_name:
    case err::path_file_access_error:
    case err::path_not_found: return file_set;
    default: return other_set;
  }
}

RestartPoint show_error_panel(ProgramControl& control, TextScreen& s, InputFiles& files,
                              ProgramState& state, ErrorNumber number, LocationCode location) {
  control.step(loc::panel_trapping_off);
  control.arrows_off();
  control.step(loc::panel_fill);
  s.set_colours(15, 4);
  fill_panel(s);

  control.step(loc::panel_title);
  s.beep();
  // fill_panel left 7 on 0 in force, so the pair has to be set again before any text.
  s.set_colours(31, 4);
  write_at(s, 8, 25, "* ERROR *");

  control.step(loc::panel_code);
  s.beep();
  s.set_colours(15, 4);
  s.set_cursor(10, 25);
  s.write_text("VANTOLA ERROR CODE ", Ending::StayOnLine);
  s.write_integer(number, Ending::StayOnLine);
  s.write_text("-", Ending::StayOnLine);
  s.write_integer(location, Ending::EndLine);

  control.step(loc::panel_messages);
  const MessageSet lines = message_set(number, location);
  constexpr int rows[4] = {13, 14, 15, 17};
  for (std::size_t i = 0; i < lines.size(); ++i) write_at(s, rows[i], 25, lines[i]);

  control.step(loc::panel_prompt);
  s.set_cursor(19, 25);
  // A false prompt leaves at once: files stay open, the table keeps its entries and resume is not
  // called.
  if (!prompt_line(s, control, "Hit RETURN to continue... ")) return RestartPoint::Break;

  control.step(loc::panel_erase);
  s.set_colours(7, 0);
  fill_panel(s);
  control.step(loc::panel_close);
  files.close_all_files();
  control.step(loc::panel_window);
  // A failure inside the text viewer leaves its window at rows 7 to 24 and its title on row 6;
  // both are undone here.
  s.set_window(1, 24);
  control.step(loc::panel_title_bar);
  s.set_colours(7, 0);
  write_at(s, 6, 1, std::string(80, ' '));
  control.step(loc::panel_footer);
  // The viewer's window and prompt reach into rows 23 and 24. Test the flag before it is cleared
  // below.
  if (state.viewer_used) draw_footer(s);
  control.step(loc::panel_flag);
  state.viewer_used = false;
  control.step(loc::panel_clear_table);
  // A load overwrites only the slots it has records for and puts "*" only in empty names, so old
  // entries would outlive a shorter command file.
  for (CommandEntry& entry : state.table) entry = CommandEntry{};
  control.step(loc::panel_resume);
  control.resume();
  return location == loc::run_command ? RestartPoint::FullRestart : RestartPoint::ReloadRestart;
}

}  // namespace loramenu
