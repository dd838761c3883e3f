#include "control/restart_loop.hpp"

#include <optional>

#include "actions/command_runner.hpp"
#include "actions/error_panel.hpp"
#include "actions/panels.hpp"
#include "actions/text_viewer.hpp"
#include "commands/command_table.hpp"
#include "control/exit_screen.hpp"
#include "errors/location_codes.hpp"
#include "menu/menu.hpp"
#include "title/banner.hpp"

namespace loramenu {

namespace {

// Where the program goes on: a restart point, the slot state of the slot an
// arrow event was delivered to, or the end that the exit screen made.
struct Next {
  RestartPoint point;
  int slot = 0;  // SlotState: the slot to highlight
  std::optional<ProgramEnd> end = std::nullopt;
};

// RETURN on a slot: the exit and about slots are fixed; the others act by
// their kind.
Next act_on_slot(Program& program, int slot) {
  TextScreen& s = program.screen();
  if (slot == exit_slot)
    return {RestartPoint::ProgramStart, 0, show_exit_screen(program, s, program.files())};
  if (slot == about_slot) return {show_about_panel(program, s)};
  program.continue_step(loc::menu_dispatch);
  // The entry as the menu showed it: nothing changes the table between the
  // slot state and its RETURN.
  const CommandEntry& entry = program.state().table[slot];
  const std::string& kind = entry.kind;
  if (is_command_kind(kind)) {
    // What the command writes is not the program's to print: the echo's
    // job is sent before it runs.
    program.echo().switch_off();
    return {run_command_entry(program, program.console(), program.processes(), entry.argument)};
  }
  if (is_document_kind(kind))
    return {view_text_file(program, s, program.files(), program.state().viewer_used,
                           kind == "2" ? documentation_title : listing_title, entry.argument)};
  return {show_unrecognised_kind_notice(program, s)};
}

Next run_from(Program& program, Next next) {
  TextScreen& s = program.screen();
  CommandTable& table = program.state().table;
  ArrowEvents& arrows = program.keyboard().arrows;
  MenuChoice choice{};
  switch (next.point) {
    case RestartPoint::ProgramStart:
    case RestartPoint::FullRestart:
      program.step(loc::start_clear);
      s.clear_window();
      program.step(loc::start_install_panel);
      program.install_handler(FailureHandler::ErrorPanel);
      [[fallthrough]];
    case RestartPoint::DisplayRestart:
      program.step(loc::start_reset_window);
      s.reset_window();
      program.step(loc::start_trapping_off);
      program.arrows_off();
      program.step(loc::start_banner);
      draw_banner(s);
      [[fallthrough]];
    case RestartPoint::ReloadRestart:
      program.step(loc::start_load);
      load_command_table(table, program.files(), program);
      [[fallthrough]];
    case RestartPoint::AfterLoad:
      program.step(loc::start_frame);
      draw_menu_frame(s, table);
      [[fallthrough]];
    case RestartPoint::MenuEntry:
      program.step(loc::start_menu_entry);
      choice = enter_menu(program, arrows, s, table, program.menu());
      break;
    case RestartPoint::SlotState:
      choice = select_slot(program, arrows, s, table, program.menu(), next.slot);
      break;
    case RestartPoint::Break:
      // Straight from the line entry that the break ended: nothing runs
      // between.
      return {RestartPoint::Break, 0, program.act_on_break()};
    case RestartPoint::InputEnded: return {RestartPoint::InputEnded, 0, program.end_of_input()};
  }
  // A delivery comes back here rather than call the slot state itself, so
  // that any number of them in a row takes no more room than one.
  if (choice.by == MenuChoice::By::Arrow) return {RestartPoint::SlotState, choice.slot};
  if (choice.by == MenuChoice::By::InputEnded) return {RestartPoint::InputEnded};
  return act_on_slot(program, choice.slot);
}

Next hand_over(Program& program, const Failure& f) {
  // Returns only when a handler may take the failure; otherwise the fatal report throws ProgramEnd
  // through here to the loop's outer catch.
  program.take_failure(f);
  ProgramState& state = program.state();
  if (state.failure.handler == FailureHandler::TableLoadFallback) {
    // Only the drawing of the menu frame can get here, between the load and
    // the menu entry; the fallback carries on as it would inside the load.
    try {
      finish_after_failed_load(state.table, program.files(), program);
    } catch (const Failure& again) {
      program.fatal_report(again.number, program.current_step());
    }
    return {RestartPoint::AfterLoad};
  }
  try {
    return {show_error_panel(program, program.screen(), program.files(), state, state.failure.error,
                             state.failure.location)};
  } catch (const Failure& again) {
    // A failure while the panel is up is not caught again.
    program.fatal_report(again.number, program.current_step());
  }
}

}  // namespace

ProgramEnd run_restart_loop(Program& program) {
  Next next{RestartPoint::ProgramStart};
  try {
    for (;;) {
      std::optional<Failure> failed;
      try {
        next = run_from(program, next);
      } catch (const Failure& f) {
        failed = f;
      }
      if (failed) next = hand_over(program, *failed);
      if (next.end) {
        program.close_files_on_way_out();
        return *next.end;
      }
    }
  } catch (const ProgramEnd& end) {
    program.close_files_on_way_out();
    return end;
  }
}

}  // namespace loramenu
