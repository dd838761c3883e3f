#include "host/locale.hpp"

#include <langinfo.h>

#include <locale.h>
#include <cstdlib>
#include <string>

namespace loramenu::host {

bool codeset_is_utf8(std::string_view codeset) {
  std::string folded;
  for (const char c : codeset) {
    if (c == '-' || c == '_') continue;
    folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return folded == "utf8";
}

bool colorterm_has_rgb(const char* value) {
  if (value == nullptr) return false;
  std::string folded;
  for (const char* c = value; *c; ++c)
    folded += *c >= 'A' && *c <= 'Z' ? static_cast<char>(*c - 'A' + 'a') : *c;
  return folded == "truecolor" || folded == "24bit";
}

bool colour_unwanted(const char* term, const char* no_color) {
  if (no_color != nullptr) return true;
  if (term == nullptr) return false;
  const std::string_view name = term;
  if (name.ends_with("-m") || name.ends_with("-mono")) return true;
  // The family is the name up to its first dash (vt100-am, vt220-8bit);
  // the VT340 and VT525 show colour.
  const std::string_view family = name.substr(0, name.find('-'));
  for (const std::string_view mono :
       {"vt52", "vt100", "vt101", "vt102", "vt131", "vt132", "vt200", "vt220", "vt240", "vt300",
        "vt320", "vt330", "vt400", "vt420", "vt510", "vt520"})
    if (family == mono) return true;
  return false;
}

bool terminal_erases_in_colour(const char* term, const char* screen_session) {
  if (term == nullptr || screen_session == nullptr) return true;
  const std::string_view name = term;
  return !name.starts_with("screen") || name.find("bce") != std::string_view::npos;
}

std::optional<bool> utf8_by_locale_name(std::string_view name) {
  if (name == "C" || name == "POSIX") return false;
  if (name.find('/') != std::string_view::npos) return std::nullopt;
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view codeset = name.substr(dot + 1, name.find('@', dot) - dot - 1);
  if (codeset.empty()) return std::nullopt;
  return codeset_is_utf8(codeset);
}

bool locale_uses_utf8() {
  // The name the C library would take, by the same rules.
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    name = std::getenv(variable);
    if (name != nullptr && *name != '\0') break;
    name = nullptr;
  }
  // Most names say it all, and loading a locale costs a dozen system calls
  // and its file's pages at start. Only LOCPATH can give a name other files.
  if (std::getenv("LOCPATH") == nullptr)
    if (const std::optional<bool> answer = utf8_by_locale_name(name ? name : "C")) return *answer;

  // The locale setlocale(LC_CTYPE, "") would switch to, found by the same
  // rules but never switched to: case folding and character tests elsewhere
  // must not start to treat bytes of 0x80 and above as letters. Freed, it
  // lets go of the locale file it mapped (128 KiB of a UTF-8 LC_CTYPE);
  // the C library keeps only its table of character sets.
  const locale_t environment = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (environment == static_cast<locale_t>(0)) return false;
  const bool utf8 = codeset_is_utf8(nl_langinfo_l(CODESET, environment));
  freelocale(environment);
  return utf8;
}

}  // namespace loramenu::host
