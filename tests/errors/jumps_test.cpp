/*
 * Checks, at compile time and by throwing, that Failure and ProgramEnd travel as Jump and slip
 * past handlers for std::exception.
 */
#include "errors/jumps.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <type_traits>

namespace loramenu {
namespace {

template <typename T>
constexpr bool is_jump = std::is_base_of_v<Jump, T> && !std::is_base_of_v<std::exception, T>;
static_assert(is_jump<Failure> && is_jump<ProgramEnd>);

TEST(Jumps, EveryJumpPassesACatchOfTheStandardExceptionsAndMeetsItsBase) {
  const std::function<void()> throws[] = {[] { raise_failure(err::file_not_found); },
                                          [] {
                                            throw ProgramEnd{0, false};
                                          }};
  for (const auto& jump : throws) {
    bool met_base = false;
    try {
      try {
        // The inner catch gets the first chance: a jump derived from std::exception would stop
        // there, and met_base would stay false.
        jump();
      } catch (const std::exception&) {
        ADD_FAILURE() << "a jump was taken for a standard exception";
      }
    } catch (const Jump&) {
      met_base = true;
    }
    EXPECT_TRUE(met_base);
  }
}

}  // namespace
}  // namespace loramenu
