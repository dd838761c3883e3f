// The names that DOS sees in one host directory. A host name that has a DOS
// form of its own is seen as that form (fold_component in dos_names); one
// that has none, such as "installation-guide.txt", gets a short alias made
// the way long-name file systems make them ("INSTAL~1.TXT"). Pure: the DOS
// lens (dos_lens) lists the directory and matches a component against the
// result.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace loramenu {

struct DosForm {
  // The component that reaches the host name, upper-cased and in the name
  // and extension form; empty when nothing can reach it.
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
// written as "_". Numbers count from 1 in the byte order of the host names
// that need the same one; a number of two digits takes one character off
// the stem, and so on. A form never ends in a lone dot: "notes." is seen
// as NOTES, as DOS would.
std::vector<DosForm> dos_forms_of(std::span<const std::string> host_names);

}  // namespace loramenu
