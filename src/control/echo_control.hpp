// The printer echo switched on and off: each period of echo is one print
// job, opened when the echo goes on and closed (and so sent) when it goes
// off, before a command runs and on every way out. A printer that fails is
// a failure of the running step: the echo goes off first, so that the
// error panel that shows it draws without the printer, and what had been
// sent stays in the job. While a failure is being handled, or while the
// command file's load has its own handler, a printer failure is held and
// raised at the first step that may take it: the printer's trouble must
// neither end the program nor pass for a load that failed.
#pragma once

#include <functional>
#include <optional>

#include "console/printer.hpp"
#include "console/printer_echo.hpp"
#include "console/text_screen.hpp"
#include "errors/error_numbers.hpp"

namespace loramenu {

class EchoControl {
 public:
  // printer: none when there is none at all. may_raise: whether a failure
  // raised now goes to the error panel as a failure of its own.
  EchoControl(TextScreen& screen, Printer* printer, std::function<bool()> may_raise);
  EchoControl(const EchoControl&) = delete;
  EchoControl& operator=(const EchoControl&) = delete;

  bool on() const { return on_; }
  void set_encoding(GlyphEncoding encoding) { echo_.set_encoding(encoding); }

  // Ctrl+PrtSc: on if it was off, off if it was on.
  void switch_echo();
  // Off, the job sent, if it was on.
  void switch_off();
  // At a step boundary: a failure held back is raised once it may be, and
  // a printer that has given up meanwhile is one.
  void at_step_boundary();
  // The program is ending: the job goes out as it is, and nothing that
  // fails stops the way out.
  void end_on_way_out() noexcept;

 private:
  void send(std::string_view bytes);
  // The echo off, the job closed with what it has, and the failure raised
  // or held.
  void fail(ErrorNumber number);
  void raise_or_hold(ErrorNumber number);

  TextScreen& screen_;
  Printer* printer_;
  std::function<bool()> may_raise_;
  PrinterEcho echo_;
  bool on_ = false;
  bool ending_ = false;  // the program is on its way out
  std::optional<ErrorNumber> held_;
};

}  // namespace loramenu
