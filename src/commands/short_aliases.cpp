#include "commands/short_aliases.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "commands/dos_names.hpp"
#include "console/utf8_char.hpp"

namespace loramenu {

namespace {

// The longest number an alias can carry: "~" and six digits leave one
// character of the stem.
constexpr int max_digits = 6;

// What an alias is made from: the stem and the extension, already folded.
struct Basis {
  std::string stem;
  std::string extension;
};

bool is_skipped(char c) { return c == ' ' || c == '.'; }

// The characters of part of a host name as an alias writes them, up to the
// given number: what a DOS name cannot hold becomes "_", and so does each
// character beyond ASCII (as one, not as the bytes of its encoding), so an
// alias can be written in a command file of either kind.
std::string fold_alias_part(std::string_view part, std::size_t most) {
  static constexpr std::string_view refused = "\"*+,/:;<=>?[\\]|";
  std::string out;
  for (std::size_t at = 0; at < part.size() && out.size() < most;) {
    const Utf8Char ch = decode_utf8_char(part.substr(at));
    const char c = part[at];
    at += ch.length;
    if (ch.length == 1 && is_skipped(c)) continue;
    if (ch.status != Utf8Status::Valid || ch.code < 0x21 || ch.code > 0x7E ||
        refused.find(c) != std::string_view::npos)
      out += '_';
    else
      out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

// The stem is what comes before the last dot, unless nothing but dots and
// spaces do (".profile", "...x") or the dot ends the name: then the whole
// name is the stem and there is no extension.
Basis basis_of(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  const bool has_extension =
      dot != std::string_view::npos && dot + 1 < name.size() &&
      !std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(dot), is_skipped);
  if (!has_extension) return {fold_alias_part(name, 6), {}};
  return {fold_alias_part(name.substr(0, dot), 6), fold_alias_part(name.substr(dot + 1), 3)};
}

// Hands out aliases. Each (stem cut, extension, number of digits) has its
// own counter, and a number once tried is never free again (the set of
// taken names only grows), so each counter only moves on: a directory
// where thousands of names share a stem costs a few tries a name, not a
// try for each name before it.
class AliasMaker {
 public:
  explicit AliasMaker(std::unordered_set<std::string> taken) : taken_(std::move(taken)) {}

  std::string make(const Basis& basis) {
    if (basis.stem.empty()) return {};
    int first = 1;
    for (int digits = 1; digits <= max_digits; ++digits) {
      const int last = first * 10 - 1;
      const std::string prefix = basis.stem.substr(0, 7 - static_cast<std::size_t>(digits));
      std::string key = prefix;
      key += '\0';
      key += basis.extension;
      key += static_cast<char>('0' + digits);
      int& next = next_.try_emplace(std::move(key), first).first->second;
      while (next <= last) {
        std::string alias = prefix + '~' + std::to_string(next++);
        if (!basis.extension.empty()) alias += '.' + basis.extension;
        if (taken_.insert(alias).second) return alias;
      }
      first *= 10;
    }
    return {};
  }

 private:
  std::unordered_set<std::string> taken_;
  std::unordered_map<std::string, int> next_;
};

}  // namespace

std::vector<DosForm> dos_forms_of(std::span<const std::string> host_names) {
  std::vector<DosForm> forms(host_names.size());
  std::unordered_set<std::string> taken;
  std::vector<std::size_t> without_form;
  for (std::size_t i = 0; i < host_names.size(); ++i) {
    if (std::optional<std::string> folded = fold_component(host_names[i])) {
      forms[i].name = std::move(*folded);
      taken.insert(forms[i].name);
    } else {
      without_form.push_back(i);
    }
  }

  // Every form of its own is taken before the first alias is made, so a
  // host name that looks like an alias keeps it and the alias moves on.
  std::sort(without_form.begin(), without_form.end(),
            [&](std::size_t a, std::size_t b) { return host_names[a] < host_names[b]; });
  AliasMaker maker(std::move(taken));
  for (const std::size_t i : without_form) {
    forms[i].name = maker.make(basis_of(host_names[i]));
    forms[i].alias = !forms[i].name.empty();
  }
  return forms;
}

}  // namespace loramenu
