#include "commands/dos_lens.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "commands/dos_names.hpp"
#include "commands/input_files.hpp"
#include "commands/short_aliases.hpp"
#include "support/failures.hpp"
#include "support/fake_file_service.hpp"

namespace loramenu {
namespace {

using testing::failure_of;
using testing::FakeFileService;

// A folder whose every file holds its own host name as its one line.
struct Folder {
  explicit Folder(const std::vector<std::string>& names) {
    for (const std::string& name : names) files.add_file("C:\\" + name, name + "\r\n");
  }
  // The host name of the file that a written name opens, or its error.
  std::string opened_by(const std::string& written) {
    InputFiles input(files);
    if (const ErrorNumber e = failure_of([&] { input.open_for_reading(1, written); }))
      return std::to_string(e);
    std::string line = input.read_line(1);
    input.close_all_files();
    return line;
  }
  FakeFileService files;
};

TEST(DosLens, WhichFileANameOpens) {
  struct Case {
    std::vector<std::string> folder;
    std::string written;
    std::string opened;
  };
  const Case cases[] = {
      // Written exactly as the folder has it: that file, before any fold.
      {{"longname.html", "longname.htmx"}, "longname.htmx", "longname.htmx"},
      {{"longname.html", "longname.htmx"}, "longname.html", "longname.html"},
      {{"readme.doc", "README.DOC", "ReadMe.doc"}, "ReadMe.doc", "ReadMe.doc"},
      {{"readme.doc", "README.DOC", "ReadMe.doc"}, "readme.doc", "readme.doc"},
      {{"notes", "notes."}, "notes.", "notes."},
      {{"abcdefghijklmnop", "abcdefghijklmXYZ"}, "abcdefghijklmnop", "abcdefghijklmnop"},
      // Otherwise the first in byte order of the valid 8.3 names that fold
      // to it ('R' before 'r').
      {{"readme.doc", "ReadMe.doc"}, "README.DOC", "ReadMe.doc"},
      {{"notes", "notes."}, "NOTES", "notes"},
      {{"notes."}, "notes", "notes."},
      // Names that are not valid 8.3 ones are reached by their alias only.
      {{"longname.html", "longname.htmx"}, "LONGNAME.HTM", "53"},
      {{"longname.html", "longname.htmx"}, "longna~2.htm", "longname.htmx"},
      {{"abcdefghijklmnop", "abcdefghijklmXYZ"}, "ABCDEFGHIJKLMNOP", "53"},
      {{"abcdefghijklmnop", "abcdefghijklmXYZ"}, "ABCDEF~2", "abcdefghijklmnop"},
      {{"longfilename"}, "LONGFI~1", "longfilename"},
      {{"longfilename"}, "LONGFILE.NAM", "53"},
      {{"manual.html"}, "MANUAL.HTM", "53"},
      {{"manual.html"}, "manual~1.htm", "manual.html"},
      {{"..."}, "_~1", "..."},
      // A valid 8.3 name keeps its form, and the alias moves past it.
      {{"INSTAL~1.TXT", "installation-guide.txt"}, "INSTAL~1.TXT", "INSTAL~1.TXT"},
      {{"INSTAL~1.TXT", "installation-guide.txt"}, "INSTAL~2.TXT", "installation-guide.txt"},
      // Directories on the way, both ways.
      {{"long-folder-name/longfilename"},
       "long-folder-name\\longfilename",
       "long-folder-name/longfilename"},
      {{"long-folder-name/longfilename"}, "LONG-F~1\\LONGFI~1", "long-folder-name/longfilename"},
      {{"long-folder-name/longfilename"}, "LONG-FOL.DER\\LONGFI~1", "76"},
      {{"Docs/a.txt", "docs/a.txt"}, "docs\\..\\Docs\\.\\a.txt", "Docs/a.txt"},
      {{"Docs/a.txt", "docs/a.txt"}, "docs\\a.txt", "docs/a.txt"},
      {{"Docs/a.txt", "docs/a.txt"}, "DOCS\\a.txt", "Docs/a.txt"},
      // The name rules still come first: what they refuse reaches nothing.
      {{"installation-guide.txt"}, "installation-guide.txt", "64"},
      {{"a+b.txt"}, "a+b.txt", "64"},
  };
  for (const Case& c : cases) {
    Folder folder(c.folder);
    std::string opened = folder.opened_by(c.written);
    EXPECT_EQ(opened, c.opened) << c.written;
  }
}

// Random folders of names drawn from few characters, so that they collide
// in every way: the same fold, the same alias stem, names that look like
// aliases, dots and spaces everywhere.
std::vector<std::string> random_folder(std::mt19937& random) {
  static const std::vector<std::string> pieces = {
      "a", "A", "b", "B", ".", ".", "~", "1", "2", " ", "-", "+", "\xc3\xa9", "longname", "LONG"};
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 8);
  std::uniform_int_distribution<int> count(1, 40);
  std::set<std::string> names;
  const int n = count(random);
  while (static_cast<int>(names.size()) < n) {
    std::string name;
    for (int i = length(random); i > 0; --i) name += pieces[piece(random)];
    if (name != "." && name != "..") names.insert(name);
  }
  std::vector<std::string> folder(names.begin(), names.end());
  std::shuffle(folder.begin(), folder.end(), random);
  return folder;
}

TEST(DosLens, EveryFileOfARandomFolderIsReachedAndAnExactNameOpensItsOwnFile) {
  std::mt19937 random(20270102);
  for (int round = 0; round < 300; ++round) {
    const std::vector<std::string> names = random_folder(random);
    Folder folder(names);
    const std::vector<DosForm> forms = dos_forms_of(names);
    std::map<std::string, std::string> first_with_form;
    for (std::size_t i = 0; i < names.size(); ++i) {
      auto [at, fresh] = first_with_form.emplace(forms[i].name, names[i]);
      if (!fresh && names[i] < at->second) at->second = names[i];
      // The lens finds each form without working out every other one.
      const std::optional<std::size_t> found = find_dos_form(names, forms[i].name);
      ASSERT_TRUE(found.has_value()) << names[i];
      EXPECT_EQ(forms[*found].name, forms[i].name) << names[i];
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string& name = names[i];
      ASSERT_FALSE(forms[i].name.empty()) << name;
      EXPECT_EQ(own_dos_form(name).has_value(), !forms[i].alias) << name;
      // Written as the host has it, where the name rules take it, a name
      // opens its own file.
      const bool writable = apply_name_rules(name, 'C', lens_current_directory).error == 0;
      if (writable) {
        EXPECT_EQ(folder.opened_by(name), name) << "round " << round;
      }
      // Its DOS form opens the first file that has that form, which is
      // this one unless it shares a form of its own with another.
      EXPECT_EQ(folder.opened_by(forms[i].name), first_with_form[forms[i].name])
          << "round " << round << ": " << name;
      EXPECT_TRUE(writable || first_with_form[forms[i].name] == name)
          << "round " << round << ": nothing reaches " << name;
    }
  }
}

}  // namespace
}  // namespace loramenu
