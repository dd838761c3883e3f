#include "control/program.hpp"

#include "actions/command_runner.hpp"
#include "actions/panels.hpp"
#include "actions/text_viewer.hpp"
#include "control/exit_screen.hpp"
#include "errors/error_panel.hpp"
#include "errors/fatal_report.hpp"
#include "errors/location_codes.hpp"
#include "menu/menu.hpp"
#include "title/banner.hpp"

namespace loramenu {

Program::Program(const Host& host)
    : console(host.terminal),
      keyboard(host.keyboard),
      system(host.system),
      processes(host.processes),
      jobs(host.jobs),
      files(host.files) {
  keyboard.set_wait_hooks([this] { console.present(); }, [this] { check_termination(); });
  // A read of a device that keeps sending, or of one that stays silent, is
  // no excuse to ignore a request to end; and what was drawn before a wait
  // for a silent writer is on the terminal while it lasts.
  host.files.set_read_hooks({[this] { check_termination(); }, [this] { console.present(); }});
}

// Also from inside a read: the files are closed on the way out, by run().
void Program::check_termination() {
  jobs.handle_pending_signals();
  if (const int signal = jobs.termination_signal()) throw ProgramEnd{128 + signal, true, signal};
}

void Program::close_files_on_way_out() {
  // The program is ending, and a file that the system will not close
  // cleanly (EIO from a network or FUSE file system) has nothing left to
  // spoil: the way out goes on as it would have.
  try {
    files.close_all_files();
  } catch (const Failure&) {
  }
}

void Program::step(LocationCode code) {
  current_step_ = code;
  check_termination();
  if (const auto handler = keyboard.step_boundary(failure.handling)) throw ArrowDelivery{*handler};
}

void Program::install_handler(FailureHandler handler) { failure.handler = handler; }

void Program::take_failure(const Failure& f) {
  if (f.number > last_ordinary_error || failure.handler == FailureHandler::None || failure.handling)
    fatal_report(*this, f.number, current_step_);
  failure.handling = true;
  failure.error = f.number;
  failure.location = current_step_;
}

void Program::resume() {
  failure.handling = false;
  failure.error = 0;
}

void Program::arrows_off() {
  keyboard.arrow_trapping_off(ArrowEvent::Up);
  keyboard.arrow_trapping_off(ArrowEvent::Down);
}

bool Program::key_waiting() { return keyboard.key_waiting(); }

KeyText Program::wait_key(CursorShape shape) {
  for (;;) {
    if (keyboard.key_waiting()) {
      console.set_cursor_shape(CursorShape::Hidden);
      return keyboard.next_key();
    }
    if (keyboard.break_requested()) act_on_break();
    if (keyboard.at_end_of_input()) {
      console.set_cursor_shape(CursorShape::Hidden);
      raise_failure(err::input_past_end);
    }
    console.set_cursor_shape(shape);
    keyboard.wait();
  }
}

void Program::wait_before_return() {
  if (!system.standard_streams_are_console()) return;
  console.console_output("\r\nHit any key to return to system");
  system.pause();
  keyboard.flush();
  keyboard.any_key();
  console.console_output("\r\n");
}

void Program::act_on_break() {
  keyboard.flush();
  keyboard.clear_break_request();
  console.set_cursor_shape(CursorShape::Hidden);
  console.console_output("*Break*");
  close_files_on_way_out();
  wait_before_return();
  throw ProgramEnd{0, false};
}

std::string prompt_line(Program& program, std::string_view prompt) {
  return prompt_line(program.screen(), program, prompt);
}

Next Program::run_from(Next next) {
  TextScreen& s = screen();
  switch (next.point) {
    case RestartPoint::ProgramStart:
    case RestartPoint::FullRestart:
      step(loc::start_clear);
      s.clear_window();
      step(loc::start_install_panel);
      install_handler(FailureHandler::ErrorPanel);
      [[fallthrough]];
    case RestartPoint::DisplayRestart:
      step(loc::start_reset_window);
      s.reset_window();
      step(loc::start_trapping_off);
      arrows_off();
      step(loc::start_banner);
      draw_banner(s);
      [[fallthrough]];
    case RestartPoint::ReloadRestart:
      step(loc::start_load);
      load_command_table(table, files, *this);
      [[fallthrough]];
    case RestartPoint::AfterLoad:
      step(loc::start_frame);
      draw_menu_frame(s, table);
      [[fallthrough]];
    case RestartPoint::MenuEntry: step(loc::start_menu_entry); return enter_menu(*this);
    case RestartPoint::SlotState: return select_slot(*this, next.slot);
  }
  return {RestartPoint::ProgramStart};
}

Next Program::hand_over(const Failure& f) {
  take_failure(f);
  if (failure.handler == FailureHandler::TableLoadFallback) {
    // Only the drawing of the menu frame can get here, between the load and
    // the menu entry; the fallback carries on as it would inside the load.
    try {
      finish_after_failed_load(table, files, *this);
    } catch (const Failure& again) {
      fatal_report(*this, again.number, current_step_);
    }
    return {RestartPoint::AfterLoad};
  }
  try {
    return show_error_panel(*this, failure.error, failure.location);
  } catch (const Failure& again) {
    // A failure while the panel is up is not caught again.
    fatal_report(*this, again.number, current_step_);
  }
}

ProgramEnd Program::run() {
  Next next{RestartPoint::ProgramStart};
  try {
    for (;;) {
      std::optional<Failure> failed;
      try {
        next = run_from(next);
      } catch (const ArrowDelivery& delivery) {
        next = {RestartPoint::SlotState, delivery.slot};
      } catch (const Failure& f) {
        failed = f;
      }
      if (failed) next = hand_over(*failed);
    }
  } catch (const ProgramEnd& end) {
    close_files_on_way_out();
    return end;
  } catch (const InputEnded&) {
    // The end of redirected input ends the program quietly.
    close_files_on_way_out();
    return ProgramEnd{0, true};
  }
}

}  // namespace loramenu
