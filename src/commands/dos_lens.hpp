// The DOS lens: the start directory seen as drive C:, whose current
// directory is its root and stays so. A complete DOS path such as
// "C:\DOCS\README.DOC" (what the name rules of dos_names build) is walked a
// component at a time, each one found among the host names of its
// directory by their DOS form, so that readme.doc, README.DOC and
// ReadMe.doc are all README.DOC, and a long name such as
// installation-guide.txt is reached by its short alias (INSTAL~1.TXT,
// short_aliases). The file service only lists and opens what the lens has
// found; nothing here touches the system.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "commands/file_service.hpp"

namespace loramenu {

// The drive that the start directory is.
constexpr char lens_drive = 'C';

// The current directory of a drive, as the name rules ask for it: the root
// ("") for the start directory's drive, nothing for every other drive.
std::optional<std::string> lens_current_directory(char drive);

// Opens the host file that a complete DOS path names, given also as the
// name wrote it (the same components, unfolded: NameOutcome::written). A
// component that no host name matches is "file not found" when it is the
// file itself and "path not found" on the way; a path that ends in a
// separator names a directory, which is never a file to read.
OpenedFile open_dos_path(FileService& files, std::string_view dos_path,
                         std::string_view written_path);
// A DOS path that was written as it is.
OpenedFile open_dos_path(FileService& files, std::string_view dos_path);

// The host name among these that a component means: the one equal to the
// component as written, before any folding; else the one whose DOS form
// the folded component is (the first in byte order of those whose own form
// it is, or the one whose alias it is); nothing when none is.
std::optional<std::string> match_component(std::span<const std::string> host_names,
                                           std::string_view written, std::string_view component);

}  // namespace loramenu
