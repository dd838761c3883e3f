// The DOS name rules: how a file name that a command file or a user wrote
// becomes a device or a complete DOS path ("C:\DOCS\README.DOC"). Pure: the
// current drive and the current directories come in from the caller, and
// a refusal comes back as its error number, so the rules can be tested and
// fuzzed alone. Opening the result is input_files' business; the DOS lens
// (dos_lens) uses fold_component to see host names the way DOS would.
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
};

// The current directory of a drive, without leading or trailing backslash
// ("" for the root); nothing when the drive has none.
using DirectoryLookup = std::function<std::optional<std::string>(char drive)>;

NameOutcome apply_name_rules(std::string_view name, char current_drive,
                             const DirectoryLookup& current_directory);

// One component (no separators) as the rules would append it: upper-cased,
// cut to the name and extension form. Nothing when the rules would refuse
// it (a forbidden character, a wildcard, a second dot, a leading dot).
std::optional<std::string> fold_component(std::string_view component);

}  // namespace loramenu
