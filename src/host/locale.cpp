#include "host/locale.hpp"

#include <langinfo.h>

#include <clocale>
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

bool locale_uses_utf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current ? current : "C";
  const bool utf8 =
      std::setlocale(LC_CTYPE, "") != nullptr && codeset_is_utf8(nl_langinfo(CODESET));
  // Back to what it was: case folding and character tests elsewhere must
  // not start to treat bytes of 0x80 and above as letters.
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

}  // namespace loramenu::host
