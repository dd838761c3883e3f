// The names that DOS sees in one host directory. A host name that is a
// valid 8.3 name is seen as its own DOS form (own_dos_form in dos_names);
// every other one, such as "installation-guide.txt" or "longfilename",
// gets a short alias made the way long-name file systems make them
// ("INSTAL~1.TXT", "LONGFI~1"). Pure: the DOS lens (dos_lens) lists the
// directory and finds a component in the result.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace loramenu {

struct DosForm {
  // The component that reaches the host name, upper-cased and in the name
  // and extension form; empty only for what names no file ("", ".", "..").
  std::string name;
  // Made up for a host name that has no DOS form of its own.
  bool alias = false;
};

// The DOS form of each host name of one directory, in the order given.
//
// Several host names may share a DOS form of their own ("readme.doc" and
// "README.DOC"); an alias is never shared, and never one that a host name
// has of its own. The alias is the first six characters of the stem (what
// comes before the last dot), "~" and a number, and the first three
// characters after the last dot. The characters are folded like the rest:
// letters a to z upper-cased; spaces and dots left out; every other
// character that a DOS name cannot hold, and every character beyond ASCII,
// written as "_"; a stem of nothing at all ("...") is "_". Numbers count
// from 1 in the byte order of the host names that need the same one; a
// number of two digits takes one character off the stem, and so on. A form
// never ends in a lone dot: "notes." is seen as NOTES, as DOS would.
std::vector<DosForm> dos_forms_of(std::span<const std::string> host_names);

// The index of the host name that a DOS form reaches, as dos_forms_of
// would give it: the first in byte order of those whose own form it is,
// else the one whose alias it is. Only the aliases that could be this one
// are worked out, so a directory of many names costs one pass over them.
std::optional<std::size_t> find_dos_form(std::span<const std::string> host_names,
                                         std::string_view form);

}  // namespace loramenu
