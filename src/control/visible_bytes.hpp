// Text from outside the program (a folder named on the command line, a
// name or field of the command file) as a message shows it: what a person
// can read stays as it is, every other byte is written as \xNN, so that
// no message of ours ever sends a terminal a control. Used by the check's
// report and by the messages of the command line and the start.
#pragma once

#include <string>
#include <string_view>

namespace loramenu {

// Printable ASCII as itself; with utf8 (the locale's output is UTF-8) also
// each valid UTF-8 character from U+00A0 on; anything else, C0 and C1
// controls and bytes that are not UTF-8 included, as \xNN.
std::string visible_bytes(std::string_view text, bool utf8);

}  // namespace loramenu
