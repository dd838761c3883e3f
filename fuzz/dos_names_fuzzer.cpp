// Feeds arbitrary names to the DOS name rules. The first byte chooses the
// current directory of drive C:; the rest is the name. Checked: the same
// name always gives the same answer; a path is never longer than 129
// characters, never holds a ".." or a lower-case letter or a character the
// rules refuse; and the rules change their own output at most once (a
// four-letter extension made by an inserted dot is cut to three).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/dos_names.hpp"

namespace {

using namespace loramenu;

bool operator==(const NameOutcome& a, const NameOutcome& b) {
  return a.error == b.error && a.target == b.target && a.path == b.path;
}

NameOutcome rules(std::string_view name, unsigned mode) {
  return apply_name_rules(name, 'C', [mode](char drive) -> std::optional<std::string> {
    if (drive != 'C') return std::nullopt;
    return (mode & 1) ? std::string("DOCS\\SUB") : std::string();
  });
}

void check_path(const std::string& path) {
  if (path.size() > max_dos_path || path.size() < 3) __builtin_trap();
  if (path[1] != ':' || (path[2] != '\\' && path[2] != '/')) __builtin_trap();
  if (path.find("..") != std::string::npos) __builtin_trap();
  for (std::size_t i = 2; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if ((c >= 'a' && c <= 'z') || c < 32) __builtin_trap();
    if (std::string_view("\"+,:;<=>[]|*?").find(static_cast<char>(c)) != std::string_view::npos)
      __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  const unsigned mode = bytes[0];
  const std::string_view name(reinterpret_cast<const char*>(bytes) + 1, size - 1);

  const NameOutcome first = rules(name, mode);
  if (!(rules(name, mode) == first)) __builtin_trap();
  if (first.error != 0) {
    if (first.error != 52 && first.error != 54 && first.error != 64 && first.error != 68)
      __builtin_trap();
    if (first.error == 52 && !name.empty()) __builtin_trap();
  } else if (first.target == NameTarget::DiskPath) {
    check_path(first.path);
    const NameOutcome second = rules(first.path, mode);
    if (second.error != 0 || second.target != NameTarget::DiskPath) __builtin_trap();
    check_path(second.path);
    if (second.path.size() > first.path.size()) __builtin_trap();
    if (!(rules(second.path, mode) == second)) __builtin_trap();
  }

  // A host name's DOS form is a component the rules keep as it is, but for
  // the four-letter extension.
  if (const auto folded = fold_component(name)) {
    if (folded->empty() || folded->size() > 13) __builtin_trap();
    const auto again = fold_component(*folded);
    if (!again || fold_component(*again) != again) __builtin_trap();
  }
  return 0;
}
