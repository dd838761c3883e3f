#include "errors/fatal_report.hpp"

#include "control/program.hpp"
#include "errors/location_codes.hpp"

namespace loramenu {

namespace {
// From here on the report gives the text alone.
constexpr ErrorNumber no_location_from = err::requires_dos_2_10;
constexpr ErrorNumber no_line_from = 37888;
}  // namespace

std::string fatal_report_text(ErrorNumber number, LocationCode location) {
  std::string text = "\r\n";
  text += error_text(number);
  if (number < no_location_from) {
    if (number < no_line_from) {
      text += " in ";
      text += "line ";
      text += std::to_string(location);
      text += " of ";
    }
    text += "module ";
    text += "LORAMENU";
    text += " at address ";
    text += loc::address_of(location);
  }
  text += "\r\n";
  return text;
}

void fatal_report(Program& program, ErrorNumber number, LocationCode location) {
  program.console.set_cursor_shape(CursorShape::Hidden);
  // After the frame, from where the console's cursor is.
  program.console.console_output("");
  program.system.standard_output(fatal_report_text(number, location));
  // The report cannot fail: nothing may stop it on its way out.
  program.close_files_on_way_out();
  if (number != 0 && number < no_location_from) program.wait_before_return();
  throw ProgramEnd{0, false};
}

}  // namespace loramenu
