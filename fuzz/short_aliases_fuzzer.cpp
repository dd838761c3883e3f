// Feeds arbitrary directories to the short alias rule: the bytes are the
// host names, separated by "/" (which no host name can hold). Checked: the
// forms do not depend on the order in which the directory lists its names;
// a valid 8.3 name keeps its own form; every other name has an alias, never
// shared, never one that a host name has of its own, and a name the DOS
// rules keep as it is, ending its first part in "~" and a number; and the
// lens's search finds each form as a name that has it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commands/dos_names.hpp"
#include "commands/short_aliases.hpp"

namespace {

using namespace loramenu;

std::vector<std::string> names_in(std::string_view bytes) {
  std::set<std::string> names;
  for (std::size_t start = 0; start <= bytes.size();) {
    std::size_t end = bytes.find('/', start);
    if (end == std::string_view::npos) end = bytes.size();
    names.emplace(bytes.substr(start, end - start));
    start = end + 1;
  }
  return {names.rbegin(), names.rend()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::vector<std::string> names =
      names_in(std::string_view(reinterpret_cast<const char*>(bytes), size));
  const std::vector<DosForm> forms = dos_forms_of(names);
  if (forms.size() != names.size()) __builtin_trap();

  std::vector<std::string> reversed(names.rbegin(), names.rend());
  const std::vector<DosForm> again = dos_forms_of(reversed);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const DosForm& a = forms[i];
    const DosForm& b = again[names.size() - 1 - i];
    if (a.name != b.name || a.alias != b.alias) __builtin_trap();
  }

  std::set<std::string> own, aliases;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::optional<std::string> folded = own_dos_form(names[i]);
    if (folded && forms[i].alias) __builtin_trap();
    if (!forms[i].name.empty()) {
      const std::optional<std::size_t> found = find_dos_form(names, forms[i].name);
      if (!found || forms[*found].name != forms[i].name) __builtin_trap();
    }
    if (folded) {
      if (forms[i].name != *folded || fold_component(names[i]) != *folded) __builtin_trap();
      own.insert(*folded);
    } else if (forms[i].alias) {
      const std::string& alias = forms[i].name;
      if (!aliases.insert(alias).second) __builtin_trap();
      if (fold_component(alias) != alias || alias.size() > 12) __builtin_trap();
      // The number: "~" and digits, after one to six characters of the stem.
      const std::size_t end = std::min(alias.find('.'), alias.size());
      const std::size_t tilde = alias.rfind('~', end);
      if (tilde == std::string::npos || tilde == 0 || tilde > 6 || tilde + 1 == end)
        __builtin_trap();
      for (std::size_t d = tilde + 1; d < end; ++d)
        if (alias[d] < '0' || alias[d] > '9') __builtin_trap();
    } else if (!names[i].empty() && names[i] != "." && names[i] != "..") {
      __builtin_trap();  // a file that nothing reaches
    }
  }
  for (const std::string& alias : aliases)
    if (own.count(alias) != 0) __builtin_trap();
  return 0;
}
