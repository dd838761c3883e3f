// The DOS name rules: how a file name that a command file or a user wrote
// becomes a device or a complete DOS path ("C:\DOCS\README.DOC"). Pure: the
// current drive and the current directories come in from the caller, and
// a refusal comes back as its error number, so the rules can be tested and
// fuzzed alone. Opening the result is input_files' business; the DOS lens
// (dos_lens) uses own_dos_form to see host names the way DOS would.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "errors/error_numbers.hpp"

namespace loramenu {

// The longest complete DOS path that the rules build.
constexpr std::size_t max_dos_path = 129;

enum class NameTarget {
  DiskPath,  // an ordinary path, handed to the operating system's open
  Keyboard,  // "KYBD:"
  Serial,    // "COM1:" or "COM2:"
};

struct NameOutcome {
  ErrorNumber error = 0;  // 0 when the name was taken
  NameTarget target = NameTarget::DiskPath;
  // DiskPath: the complete path. A device: whatever followed its colon.
  std::string path;
  // DiskPath: the same components as the name wrote them, unfolded ("."
  // and ".." gone with what they take along), so that component i of one is
  // component i of the other.
  std::string written;
};

// The current directory of a drive, without leading or trailing backslash
// ("" for the root); nothing when the drive has none.
using DirectoryLookup = std::function<std::optional<std::string>(char drive)>;

NameOutcome apply_name_rules(std::string_view name, char current_drive,
                             const DirectoryLookup& current_directory);

// A character as the rules fold it: only a to z are upper-cased, since
// bytes above 127 are code-page characters and stay as they are.
constexpr char fold_letter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// One component (no separators) as the rules would append it: upper-cased,
// cut to the name and extension form. Nothing when the rules would refuse
// it (a forbidden character, a wildcard, a second dot, a leading dot).
std::optional<std::string> fold_component(std::string_view component);

// A host name that is a valid 8.3 name as it stands: at most eight
// characters, at most one dot and three after it, no leading dot, and only
// characters that a DOS name may hold. Only such a name has a DOS form of
// its own; every other one is reached by its short alias (short_aliases).
bool is_valid_short_name(std::string_view name);

// The DOS form of a host name that is a valid 8.3 name: upper-cased, a
// final dot dropped ("notes." is NOTES). Nothing for any other name.
std::optional<std::string> own_dos_form(std::string_view host_name);

}  // namespace loramenu
