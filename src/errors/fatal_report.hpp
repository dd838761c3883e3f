// The last resort: a failure that no handler may take ends the program with
// a report on standard output, after which the program returns to the
// system with exit status 1. This is the report's text; writing it and
// ending the program is the spine's (control/program).
#pragma once

#include <string>

#include "errors/error_numbers.hpp"
#include "errors/location_codes.hpp"

namespace loramenu {

// From this number on the report is the text alone, and the program ends
// without waiting for a key.
constexpr ErrorNumber report_text_alone_from = err::requires_dos_2_10;

// The report's text, line ends included.
std::string fatal_report_text(ErrorNumber number, LocationCode location);

}  // namespace loramenu
