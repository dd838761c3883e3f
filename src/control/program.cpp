#include "control/program.hpp"

#include "errors/fatal_report.hpp"

namespace loramenu {

Program::Program(const Host& host)
    : console_(host.terminal),
      keyboard_(host.keyboard),
      system_(host.system),
      processes_(host.processes),
      jobs_(host.jobs),
      files_(host.files),
      echo_(console_.screen(), host.printer, [this] {
        // A printer's failure goes to the error panel as one of its own,
        // never to the load's fallback nor to the fatal report.
        return state_.failure.handler == FailureHandler::ErrorPanel && !state_.failure.handling;
      }) {
  // A read of a device that keeps sending, or of one that stays silent, is
  // no excuse to ignore a request to end; and what was drawn before a wait
  // for a silent writer is on the terminal while it lasts.
  host.files.set_read_hooks({[this] { check_termination(); }, [this] { console_.present(); }});
  // So does a printer that takes its bytes slowly.
  if (host.printer != nullptr)
    host.printer->set_wait_hook([this] {
      check_termination();
      console_.present();
    });
}

// Also from inside a read: the files are closed on the way out, by the
// restart loop.
void Program::check_termination() {
  jobs_.handle_pending_signals();
  if (const int signal = jobs_.termination_signal()) throw ProgramEnd{128 + signal, true, signal};
}

void Program::close_files_on_way_out() {
  echo_.end_on_way_out();
  // The program is ending, and a file that the system will not close
  // cleanly (EIO from a network or FUSE file system) has nothing left to
  // spoil: the way out goes on as it would have.
  try {
    files_.close_all_files();
  } catch (const Failure&) {
  }
}

void Program::enter_step(LocationCode code) {
  current_step_ = code;
  check_termination();
  echo_.at_step_boundary();
  see_to_system_keys();
}

void Program::step(LocationCode code) {
  enter_step(code);
  // Trapping is off here: every way out of the menu turns it off first. An
  // event made ready all the same would wait for the menu's boundary.
  keyboard_.arrows.collect_latches();
}

std::optional<int> Program::menu_step(LocationCode code) {
  enter_step(code);
  return keyboard_.arrows.step_boundary(state_.failure.handling);
}

void Program::see_to_system_keys() {
  SystemKeys& keys = keyboard_.system;
  if (keys.take_switch()) echo_.switch_echo();
  if (!keys.paused()) return;
  // Until the next key, which the keyboard swallows; arrows pressed
  // meanwhile latch, and are seen to once it is over. The sleep wakes for
  // a signal or a resize as any other.
  while (keys.paused()) wait();
  // Switched while the program was paused.
  if (keys.take_switch()) echo_.switch_echo();
}

void Program::install_handler(FailureHandler handler) { state_.failure.handler = handler; }

void Program::take_failure(const Failure& f) {
  FailureState& failure = state_.failure;
  if (f.number > last_ordinary_error || failure.handler == FailureHandler::None || failure.handling)
    fatal_report(f.number, current_step_);
  failure.handling = true;
  failure.error = f.number;
  failure.location = current_step_;
}

void Program::resume() {
  state_.failure.handling = false;
  state_.failure.error = 0;
}

void Program::arrows_off() {
  keyboard_.arrows.arrow_trapping_off(ArrowEvent::Up);
  keyboard_.arrows.arrow_trapping_off(ArrowEvent::Down);
}

Wake Program::wait() {
  std::optional<Wake> why = keyboard_.news.arrived();
  if (!why) {
    // What was drawn is on the terminal while the program sleeps.
    console_.present();
    why = keyboard_.news.sleep();
  }
  // A signal is seen to here; a resize by the next frame, and the rest by
  // whoever waited.
  if (*why == Wake::Other) check_termination();
  return *why;
}

std::optional<KeyText> Program::poll_key() {
  KeyBuffer& keys = keyboard_.keys;
  for (;;) {
    if (std::optional<KeyText> key = keys.take_key()) return key;
    if (keys.at_end_of_input()) return std::nullopt;
    if (!keys.redirected()) return KeyText{};
    // Redirected input: the poll gives the next byte rather than nothing,
    // but an arrow press or a wake-up lets the program see to it first.
    // Whatever woke it is left for the wait that follows to see to.
    if (keyboard_.news.news_waiting()) return KeyText{};
    wait();
  }
}

std::optional<KeyText> Program::read_key() {
  for (;;) {
    if (std::optional<KeyText> key = keyboard_.keys.take_character_key()) return key;
    if (keyboard_.keys.at_end_of_input()) return std::nullopt;
    wait();
  }
}

bool Program::key_waiting() {
  // A line entry looking for keys is as good as a wait.
  keyboard_.arrows.release_held();
  return keyboard_.keys.key_waiting();
}

std::optional<KeyText> Program::wait_key(CursorShape shape) {
  KeyBuffer& keys = keyboard_.keys;
  for (;;) {
    // A line entry that waits pauses and switches the echo at once. A
    // printer that fails then is a failure of the entry's step. The cursor
    // shows only while the entry sleeps for a key, so it is hidden on every
    // way out of the wait.
    console_.set_cursor_shape(CursorShape::Hidden);
    see_to_system_keys();
    // Keys without a meaning are dropped here too, or they would wake the
    // wait below at once, for ever.
    if (std::optional<KeyText> key = keys.take_key()) return key;
    if (keyboard_.news.break_requested()) return std::nullopt;
    if (keys.at_end_of_input()) raise_failure(err::input_past_end);
    console_.set_cursor_shape(shape);
    wait();
  }
}

KeyText Program::any_key() {
  // Redirected input stays where it is: the key comes from the terminal.
  KeyBuffer& keys = keyboard_.keys;
  const bool redirected = keys.redirected();
  keys.set_redirected(false);
  std::optional<KeyText> key;
  while (!(key = keys.take_any_key())) wait();
  keys.set_redirected(redirected);
  return *key;
}

void Program::wait_before_return() {
  if (!system_.standard_streams_are_console()) return;
  console_.console_output("\r\nHit any key to return to system");
  system_.pause();
  keyboard_.keys.flush();
  any_key();
  console_.console_output("\r\n");
}

ProgramEnd Program::act_on_break() {
  keyboard_.keys.flush();
  keyboard_.news.clear_break_request();
  console_.set_cursor_shape(CursorShape::Hidden);
  console_.console_output("*Break*");
  close_files_on_way_out();
  wait_before_return();
  return ProgramEnd{0, false};
}

void Program::fatal_report(ErrorNumber number, LocationCode location) {
  console_.set_cursor_shape(CursorShape::Hidden);
  // After the frame, from where the console's cursor is.
  console_.console_output("");
  system_.standard_output(fatal_report_text(number, location));
  // The report cannot fail: nothing may stop it on its way out.
  close_files_on_way_out();
  if (number != 0 && number < report_text_alone_from) wait_before_return();
  // A failure no handler could take is not success, whatever the report
  // looks like to the person at the terminal.
  throw ProgramEnd{1, false};
}

}  // namespace loramenu
