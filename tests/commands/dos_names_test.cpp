#include "commands/dos_names.hpp"

#include <gtest/gtest.h>

#include <string>

namespace loramenu {
namespace {

// Drive C: has the given current directory; no other drive has one.
std::string rules(std::string_view name, std::string c_directory = "") {
  const NameOutcome outcome =
      apply_name_rules(name, 'C', [&](char drive) -> std::optional<std::string> {
        if (drive == 'C') return c_directory;
        return std::nullopt;
      });
  if (outcome.error != 0) return std::to_string(outcome.error);
  switch (outcome.target) {
    case NameTarget::Keyboard: return "keyboard(" + outcome.path + ")";
    case NameTarget::Serial: return "serial(" + outcome.path + ")";
    case NameTarget::DiskPath: break;
  }
  return outcome.path;
}

struct Case {
  std::string name;
  std::string expected;
};

TEST(NameRules, NamesBecomePathsOrErrors) {
  const Case cases[] = {
      {"", "52"},
      // Wildcards, forbidden characters.
      {"*", "64"},
      {"?", "64"},
      {"READ*.DOC", "64"},
      {"ABCDEFGH.DO?", "64"},
      {"ABCDEFGH.DOCX?", "64"},  // even where the character itself is dropped
      {"A+B", "64"},
      {"A,B", "64"},
      {"A;B", "64"},
      {"A=B", "64"},
      {"A<B", "64"},
      {"A>B", "64"},
      {"A[B", "64"},
      {"A]B", "64"},
      {"A|B", "64"},
      {"A\"B", "64"},
      {"AB:C", "64"},
      {"A:B", "68"},  // a drive letter
      {"A\tB", "64"},
      {std::string("A\0B", 3), "64"},
      // Upper-casing touches a to z only; spaces are ordinary characters.
      {"readme.doc", "C:\\README.DOC"},
      {"a b.txt", "C:\\A B.TXT"},
      {"\x82t\xe9.txt", "C:\\\x82T\xe9.TXT"},
      // The name and extension rule.
      {"ABCDEFGHIJKL", "C:\\ABCDEFGH.IJKL"},
      {"ABCDEFGHIJKLMNOP", "C:\\ABCDEFGH.IJKL"},
      {"ABCDEFGHI.TXT", "64"},
      {"ABCDEFGH.TXT", "C:\\ABCDEFGH.TXT"},
      {"README.DOCX", "C:\\README.DOC"},
      {"A.B.C", "64"},
      // A dot with nothing after it: the name has no extension.
      {"NAME.", "C:\\NAME"},
      {"x.", "C:\\X"},
      {"ABCDEFGH.", "C:\\ABCDEFGH"},
      {"ABCDEFGHI.", "64"},  // the inserted dot came first
      {"DOCS.\\README.", "C:\\DOCS\\README"},
      {"DOCS.\\..\\X.", "C:\\X"},
      {"A..", "64"},
      // Devices need their colon; without it they are file names.
      {"KYBD:", "keyboard()"},
      {"kybd:", "keyboard()"},
      {"KyBd:whatever", "keyboard(whatever)"},
      {"LPT1:", "54"},
      {"lpt2:", "54"},
      {"LPT3:", "54"},
      {"SCRN:", "54"},
      {"CONS:", "54"},
      {"PIPE:", "68"},
      {"COM1:9600,N,8,1", "serial(9600,N,8,1)"},
      {"com2:", "serial()"},
      {"KYBD", "C:\\KYBD"},
      {"LPT1", "C:\\LPT1"},
      {"SCRN", "C:\\SCRN"},
      {"PIPE", "C:\\PIPE"},
      {"KYBD.TXT", "C:\\KYBD.TXT"},
      // Drives.
      {"c:readme", "C:\\README"},
      {"C:", "C:\\"},
      {"D:README", "68"},
      {"d:\\readme", "D:\\README"},
      // Separators stay as written.
      {"\\docs/readme.doc", "C:\\DOCS/README.DOC"},
      {"docs\\\\readme", "C:\\DOCS\\\\README"},
      // Dot components.
      {".\\README", "C:\\README"},
      {"DOCS\\.", "C:\\DOCS\\"},
      {"DOCS\\.\\A", "C:\\DOCS\\A"},
      {"DOCS\\..\\README.DOC", "C:\\README.DOC"},
      {"A\\B\\..\\..\\C", "C:\\C"},
      {"DOCS\\..", "C:\\"},
      {"..", "64"},
      {"..\\X", "64"},
      {"\\..", "64"},
      {"DOCS\\..\\..", "64"},
      {"...", "64"},
      {".x", "64"},
      {"..x", "64"},
      {"DOCS\\.PROFILE", "64"},
  };
  for (const Case& c : cases) EXPECT_EQ(rules(c.name), c.expected) << "name: " << c.name;
}

TEST(NameRules, PathsEndAt129Characters) {
  // "C:\" and fifteen "ABCDEFG\" components leave room for six characters.
  std::string name;
  for (int i = 0; i < 15; ++i) name += "ABCDEFG\\";
  EXPECT_EQ(rules(name + "ABCDEF").size(), 129u);
  EXPECT_EQ(rules(name + "ABCDEFG"), "64");
  // A ".." on the way gives the room back.
  EXPECT_EQ(rules(name + "..\\ABCDEFG\\ABCDEF").size(), 129u);
}

TEST(NameRules, RelativeNamesStartInTheCurrentDirectory) {
  EXPECT_EQ(rules("readme", "DOCS"), "C:\\DOCS\\README");
  EXPECT_EQ(rules("readme", "DOCS\\"), "C:\\DOCS\\README");
  EXPECT_EQ(rules("..\\readme", "DOCS\\SUB"), "C:\\DOCS\\README");
  EXPECT_EQ(rules("..\\..\\readme", "DOCS"), "64");
  EXPECT_EQ(rules("\\readme", "DOCS"), "C:\\README");
  EXPECT_EQ(rules("C:", "DOCS"), "C:\\DOCS\\");
}

TEST(NameRules, HostNamesFoldToTheirDosForm) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"readme.doc", "README.DOC"},
      {"ReadMe.Doc", "README.DOC"},
      {"manual.html", "MANUAL.HTM"},
      {"verylongname", "VERYLONG.NAME"},
      {"README", "README"},
      {"x.", "X"},
      {"archive.tar.gz", std::nullopt},
      {".profile", std::nullopt},
      {"a+b.txt", std::nullopt},
      {"what?.txt", std::nullopt},
      {"back\\slash", std::nullopt},
      {".", std::nullopt},
      {"..", std::nullopt},
      {"", std::nullopt},
      {"longername.txt", std::nullopt},
  };
  for (const auto& [host, dos] : cases) EXPECT_EQ(fold_component(host), dos) << host;
}

}  // namespace
}  // namespace loramenu
