// The exit screen: one blue bar across the top row, the rest cleared, and
// the end of the program with exit code 0, which it returns for the restart
// loop to give to main.
#pragma once

#include <string_view>

#include "commands/input_files.hpp"
#include "console/text_screen.hpp"
#include "errors/steps.hpp"

namespace loramenu {

ProgramEnd show_exit_screen(StepControl& steps, TextScreen& screen, InputFiles& files);

// The maker's notice on the exit bar, 59 characters.
inline constexpr std::string_view exit_notice_line =
    "Thank you for using LORAMENU. Please register your copy.   ";

static_assert(exit_notice_line.size() == 59);

}  // namespace loramenu
