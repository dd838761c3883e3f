#include "control/echo_control.hpp"

#include "errors/jumps.hpp"

namespace loramenu {

EchoControl::EchoControl(TextScreen& screen, Printer* printer, std::function<bool()> may_raise)
    : screen_(screen),
      printer_(printer),
      may_raise_(std::move(may_raise)),
      echo_([this](std::string_view bytes) { send(bytes); }) {}

void EchoControl::switch_echo() {
  if (on_) {
    switch_off();
    return;
  }
  if (printer_ == nullptr) return raise_or_hold(err::device_timeout);
  if (const ErrorNumber failed = printer_->open_job()) return raise_or_hold(failed);
  echo_.discard();
  echo_.set_line_end(printer_->wants_carriage_return() ? "\r\n" : "\n");
  on_ = true;
  screen_.set_write_listener(&echo_);
}

void EchoControl::switch_off() {
  if (!on_) return;
  // A line left open by a write that stayed on it still belongs to the job.
  echo_.finish();
  if (!on_) return;  // that last line failed, and the job went with it
  screen_.set_write_listener(nullptr);
  on_ = false;
  if (const ErrorNumber failed = printer_->close_job(true)) raise_or_hold(failed);
}

void EchoControl::at_step_boundary() {
  if (held_ && may_raise_()) {
    const ErrorNumber held = *held_;
    held_.reset();
    raise_failure(held);
  }
  if (on_)
    if (const ErrorNumber failed = printer_->check()) fail(failed);
}

void EchoControl::end_on_way_out() noexcept {
  if (!on_) return;
  screen_.set_write_listener(nullptr);
  // The line still open goes with the job. A printer that fails now has
  // nothing more to spoil, and one that holds the way out up while a signal
  // asks the program to end is left as it is.
  ending_ = true;
  try {
    echo_.finish();
  } catch (const Jump&) {
  }
  on_ = false;
  printer_->close_job(false);
}

void EchoControl::send(std::string_view bytes) {
  const ErrorNumber failed = printer_->write(bytes);
  if (failed != 0 && !ending_) fail(failed);
}

void EchoControl::fail(ErrorNumber number) {
  // Off before anything else: the panel that shows the failure is drawn
  // without the printer, and cannot fail on it.
  screen_.set_write_listener(nullptr);
  on_ = false;
  echo_.discard();
  printer_->close_job(false);
  raise_or_hold(number);
}

void EchoControl::raise_or_hold(ErrorNumber number) {
  if (may_raise_()) raise_failure(number);
  if (!held_) held_ = number;
}

}  // namespace loramenu
