/*
 * Builds the fatal report, which gets shorter as the number rises: first the line is dropped, then
 * the module and address too.
 */
#include "errors/fatal_report.hpp"

#include "errors/location_codes.hpp"

namespace loramenu {

namespace {
constexpr ErrorNumber no_line_from = 37888;
}  // namespace

std::string fatal_report_text(ErrorNumber number, LocationCode location) {
  std::string text = "\r\n";
  text += error_text(number);
  if (number < report_text_alone_from) {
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

}  // namespace loramenu
