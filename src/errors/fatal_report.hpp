// The last resort: a failure that no handler may take ends the program with
// a report on standard output, after which the program returns to the
// system with exit code 0.
#pragma once

#include <string>

#include "errors/error_numbers.hpp"
#include "errors/location_codes.hpp"

namespace loramenu {

class Program;

// The report's text, line ends included.
std::string fatal_report_text(ErrorNumber number, LocationCode location);

[[noreturn]] void fatal_report(Program& program, ErrorNumber number, LocationCode location);

}  // namespace loramenu
