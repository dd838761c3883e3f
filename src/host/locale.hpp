// What the user's environment says about the terminal: whether the locale
// takes UTF-8, whether COLORTERM says it shows 24-bit colour, whether it
// shows colour at all, and whether its erases paint the background colour
// set. Read once at start; the
// program itself stays in the C locale, so nothing else it does changes
// with the user's settings.
#pragma once

#include <optional>
#include <string_view>

namespace loramenu::host {

// The character-type locale of the environment (LC_ALL, LC_CTYPE, LANG)
// uses UTF-8. A name that carries its codeset ("en_GB.UTF-8") is taken at
// its word, whether or not this host has the locale's files: it describes
// the user's terminal, which is often not this machine's (SSH, containers);
// where LOCPATH is set, the locale's own files decide. Any other locale
// that cannot be loaded counts as not UTF-8, as it does for the C library.
bool locale_uses_utf8();

// What a locale's name alone tells: its codeset where it names one, ASCII
// for "C" and "POSIX"; nothing where only the locale's files can tell (no
// codeset, an alias such as "german", a path).
std::optional<bool> utf8_by_locale_name(std::string_view name);

// A codeset name as nl_langinfo gives it ("UTF-8", "utf8") is UTF-8.
bool codeset_is_utf8(std::string_view codeset);

// COLORTERM's value (null when it is not set) names 24-bit colour:
// "truecolor" or "24bit", as terminals set it.
bool colorterm_has_rgb(const char* value);

// Colours are not wanted or not there: NO_COLOR is set, to any value (an
// empty one too: the variable's presence is the user's word), or TERM
// names a terminal known to have none (the VT52 and the monochrome VT100
// to VT520 family, and the terminal descriptions named -m or -mono). Either
// value may be null.
bool colour_unwanted(const char* term, const char* no_color);

// The terminal erases in the background colour set, as nearly all do. GNU
// screen does not unless told to (defbce): inside it (STY set, TERM screen
// without bce) an erase paints the terminal's own colours. Either value may
// be null.
bool terminal_erases_in_colour(const char* term, const char* screen_session);

}  // namespace loramenu::host
