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
      out += fold_letter(c);
  }
  return out;
}

// The stem is what comes before the last dot, unless nothing but dots and
// spaces do (".profile", "...x") or the dot ends the name: then the whole
// name is the stem and there is no extension. A name of nothing but dots
// and spaces ("...") has "_" for a stem, so that it too can be reached.
Basis basis_of(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  const bool has_extension =
      dot != std::string_view::npos && dot + 1 < name.size() &&
      !std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(dot), is_skipped);
  Basis basis;
  if (!has_extension) {
    basis.stem = fold_alias_part(name, 6);
  } else {
    basis.stem = fold_alias_part(name.substr(0, dot), 6);
    basis.extension = fold_alias_part(name.substr(dot + 1), 3);
  }
  if (basis.stem.empty()) basis.stem = "_";
  return basis;
}

// "." and ".." are the directory and its parent, never a name in it.
bool is_entry_name(std::string_view name) { return !name.empty() && name != "." && name != ".."; }

// Whether a host name has this form as its own, without building it: most
// names of a large directory are told apart by their length alone.
bool has_own_form(std::string_view name, std::string_view form) {
  if (name.size() != form.size() && !(name.size() == form.size() + 1 && name.back() == '.'))
    return false;
  for (std::size_t i = 0; i < form.size(); ++i)
    if (fold_letter(name[i]) != form[i]) return false;
  return is_valid_short_name(name);
}

// Whether the stem of a name that has no form of its own may begin with
// this character, told from its first byte that is not a space or a dot:
// a quick no for most names of a large folder, before their stem is made.
bool may_start_stem(std::string_view name, char first) {
  const std::size_t at = name.find_first_not_of(" .");
  if (at == std::string_view::npos) return first == '_';
  const char c = name[at];
  // Anything else may fold to "_" (bytes beyond ASCII, refused characters).
  if (c >= 'a' && c <= 'z') return fold_letter(c) == first;
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c == first;
  return true;
}

// What an alias is made of, read back from one: the stem it keeps before
// its "~" and its extension.
struct AliasShape {
  std::string_view prefix;
  std::string_view extension;
};

std::optional<AliasShape> alias_shape(std::string_view form) {
  const std::size_t dot = form.find('.');
  const std::string_view base = form.substr(0, dot);
  const std::size_t tilde = base.rfind('~');
  if (tilde == std::string_view::npos || tilde == 0) return std::nullopt;
  const std::string_view digits = base.substr(tilde + 1);
  if (digits.empty() || digits.size() > 6 || digits.front() == '0' || tilde + digits.size() > 7 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  AliasShape shape;
  shape.prefix = base.substr(0, tilde);
  if (dot != std::string_view::npos) shape.extension = form.substr(dot + 1);
  return shape;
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
    if (std::optional<std::string> own = own_dos_form(host_names[i])) {
      forms[i].name = std::move(*own);
      taken.insert(forms[i].name);
    } else if (is_entry_name(host_names[i])) {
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

std::optional<std::size_t> find_dos_form(std::span<const std::string> host_names,
                                         std::string_view form) {
  if (form.empty()) return std::nullopt;
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < host_names.size(); ++i)
    if (has_own_form(host_names[i], form) && (!found || host_names[i] < host_names[*found]))
      found = i;
  if (found) return found;

  // An alias: only the names whose stem starts with what the alias keeps of
  // it, and that have its extension, take part in numbering it, and of the
  // other names only their own forms can stand in its way.
  const std::optional<AliasShape> shape = alias_shape(form);
  if (!shape) return std::nullopt;
  std::unordered_set<std::string> taken;
  std::vector<std::size_t> rivals;
  for (std::size_t i = 0; i < host_names.size(); ++i) {
    const std::string& name = host_names[i];
    if (is_valid_short_name(name)) {
      if (name.find('~') != std::string::npos) taken.insert(*own_dos_form(name));
      continue;
    }
    if (!is_entry_name(name) || !may_start_stem(name, shape->prefix.front())) continue;
    const Basis basis = basis_of(name);
    if (basis.extension == shape->extension && basis.stem.starts_with(shape->prefix))
      rivals.push_back(i);
  }
  // Numbered in byte order, and the one that gets the alias usually comes
  // early: the names are taken off a heap one at a time rather than all
  // sorted first, so thousands that share a stem cost little more than
  // the pass that found them.
  const auto later = [&](std::size_t a, std::size_t b) { return host_names[b] < host_names[a]; };
  std::make_heap(rivals.begin(), rivals.end(), later);
  AliasMaker maker(std::move(taken));
  while (!rivals.empty()) {
    std::pop_heap(rivals.begin(), rivals.end(), later);
    const std::size_t i = rivals.back();
    rivals.pop_back();
    if (maker.make(basis_of(host_names[i])) == form) return i;
  }
  return std::nullopt;
}

}  // namespace loramenu
