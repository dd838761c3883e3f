// Failures: the one exception that every failing operation throws, and the
// numbers that describe it. Who handles a failure, and how the program goes
// on afterwards, lives with the restart loop in control/.
#pragma once

#include <cstdint>
#include <string_view>

namespace loramenu {

// 1 to 255 are ordinary failures, handed to the installed handler; from
// 36864 (hex 9000) up they are fatal and always end the program.
using ErrorNumber = std::uint16_t;

// The number of the program step that was running when a failure struck.
using LocationCode = std::uint16_t;

constexpr ErrorNumber first_fatal_error = 36864;

// Thrown by raise_failure only. The location is not carried: the step that
// was running is still recorded when the handler looks.
struct Failure {
  ErrorNumber number;
};

[[noreturn]] void raise_failure(ErrorNumber number);

// The text of a number: the message table, the fatal table, or
// "Unprintable error" for a number that has neither.
std::string_view error_text(ErrorNumber number);

}  // namespace loramenu
