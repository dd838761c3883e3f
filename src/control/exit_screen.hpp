// The exit screen: one blue bar across the top row, the rest cleared, and
// the end of the program with exit code 0.
#pragma once

#include <string_view>

namespace loramenu {

class Program;

[[noreturn]] void show_exit_screen(Program& program);

// The maker's notice on the exit bar, 59 characters.
inline constexpr std::string_view exit_notice_line =
    "Thank you for using LORAMENU. Please register your copy.   ";

static_assert(exit_notice_line.size() == 59);

}  // namespace loramenu
