// What the user's locale says about the terminal's character set: whether
// it takes UTF-8. Read once at start; the program itself stays in the C
// locale, so nothing else it does changes with the user's settings.
#pragma once

#include <string_view>

namespace loramenu::host {

// The character-type locale of the environment (LC_ALL, LC_CTYPE, LANG)
// uses UTF-8. A locale that cannot be loaded counts as not UTF-8, as it does
// for the C library.
bool locale_uses_utf8();

// A codeset name as nl_langinfo gives it ("UTF-8", "utf8") is UTF-8.
bool codeset_is_utf8(std::string_view codeset);

}  // namespace loramenu::host
