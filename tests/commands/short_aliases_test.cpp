#include "commands/short_aliases.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/dos_names.hpp"

namespace loramenu {
namespace {

// The DOS form of each name of a directory, "-" for none, with a "*" after
// an alias. Every alias is also checked to be one the name rules keep as it
// is, so that a command file can reach it by writing it, and every form to
// be found by the lens's own search as a name that has it.
std::vector<std::string> forms_of(const std::vector<std::string>& directory) {
  std::vector<std::string> out;
  const std::vector<DosForm> forms = dos_forms_of(directory);
  for (const DosForm& form : forms) {
    if (!form.name.empty()) {
      const std::optional<std::size_t> found = find_dos_form(directory, form.name);
      EXPECT_TRUE(found && forms[*found].name == form.name) << form.name;
    }
    if (form.name.empty()) {
      EXPECT_FALSE(form.alias);
      out.push_back("-");
      continue;
    }
    if (form.alias) {
      EXPECT_EQ(fold_component(form.name), form.name);
    }
    out.push_back(form.name + (form.alias ? "*" : ""));
  }
  return out;
}

std::string form_of(const std::string& name) { return forms_of({name}).front(); }

TEST(ShortAliases, OneNameAlone) {
  const std::pair<std::string, std::string> cases[] = {
      // Names with a DOS form of their own keep it, bytes beyond ASCII too.
      {"readme.doc", "README.DOC"},
      {"ReadMe.Doc", "README.DOC"},
      {"a b.txt", "A B.TXT"},
      {"ABCDEFGH.TXT", "ABCDEFGH.TXT"},
      {"caf\xc3\xa9.txt", "CAF\xc3\xa9.TXT"},
      {"INSTAL~1.TXT", "INSTAL~1.TXT"},
      // A dot with nothing after it names the name without one.
      {"notes.", "NOTES"},
      // Only a valid 8.3 name has a form of its own: one that the name
      // rules would cut (a ninth character, a fourth after the dot) has an
      // alias, like one with a second dot.
      {"manual.html", "MANUAL~1.HTM*"},
      {"verylongname", "VERYLO~1*"},
      {"abcdefghijklmnop", "ABCDEF~1*"},
      {"long-folder-name", "LONG-F~1*"},
      {"longfilename", "LONGFI~1*"},
      {"ABCDEFGHI.TXT", "ABCDEF~1.TXT*"},
      {"installation-guide.txt", "INSTAL~1.TXT*"},
      {"longername.txt", "LONGER~1.TXT*"},
      {"archive.tar.gz", "ARCHIV~1.GZ*"},
      {"a.b.c", "AB~1.C*"},
      {"x.y.", "XY~1*"},
      {"x..", "X~1*"},
      // The extension is cut to three characters.
      {"report.final.docx", "REPORT~1.DOC*"},
      {"longername.html", "LONGER~1.HTM*"},
      // Spaces and dots are left out, refused characters become "_".
      {"my document.txt", "MYDOCU~1.TXT*"},
      {"a+b=c.txt", "A_B_C~1.TXT*"},
      {"what?.txt", "WHAT_~1.TXT*"},
      {"back\\slash", "BACK_S~1*"},
      {"tab\there", "TAB_HE~1*"},
      {"x.t+ t", "X~1.T_T*"},
      // Leading dots: the whole name is the stem when nothing else comes
      // before the last dot.
      {".profile", "PROFIL~1*"},
      {".bashrc", "BASHRC~1*"},
      {".config.json", "CONFIG~1.JSO*"},
      {"...x", "X~1*"},
      {". .txt", "TXT~1*"},
      // Beyond ASCII, each character is one "_", whether or not the name is
      // valid UTF-8.
      {"r\xc3\xa9sum\xc3\xa9-2024.txt", "R_SUM_~1.TXT*"},
      {"\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90.long.txt", "___LON~1.TXT*"},
      {"caf\xe9-menu.txt", "CAF_-M~1.TXT*"},
      {"\xff\xfe\x80-x.y.z", "___-XY~1.Z*"},
      {"x.y.\xc3\xa9t\xc3\xa9s", "XY~1._T_*"},
      // Nothing but dots and spaces: the stem is "_".
      {"...", "_~1*"},
      {". .", "_~1*"},
      // Never the name of a file in a directory.
      {".", "-"},
      {"..", "-"},
      {"", "-"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(form_of(name), expected) << name;
}

TEST(ShortAliases, NumbersGoByTheByteOrderOfTheNames) {
  // Given in any order; numbered as the names sort, bytes as unsigned.
  EXPECT_EQ(
      forms_of({"installation-notes.txt", "install\xc3\xa9-me.txt", "installation-guide.txt"}),
      (std::vector<std::string>{"INSTAL~2.TXT*", "INSTAL~3.TXT*", "INSTAL~1.TXT*"}));
  // Another extension is another alias: both are ~1.
  EXPECT_EQ(forms_of({"installation-guide.txt", "installation-guide.doc"}),
            (std::vector<std::string>{"INSTAL~1.TXT*", "INSTAL~1.DOC*"}));
  // "-10" sorts before "-2".
  EXPECT_EQ(forms_of({"long-name-2.txt", "long-name-10.txt"}),
            (std::vector<std::string>{"LONG-N~2.TXT*", "LONG-N~1.TXT*"}));
  // UTF-8 and Latin-1 spellings of one name fold alike and share the numbers.
  EXPECT_EQ(forms_of({"caf\xe9-menu.txt", "caf\xc3\xa9-menu.txt"}),
            (std::vector<std::string>{"CAF_-M~2.TXT*", "CAF_-M~1.TXT*"}));
}

TEST(ShortAliases, TenOrMoreTakeOneCharacterOffTheStem) {
  std::vector<std::string> directory;
  std::vector<std::string> expected;
  for (int i = 1; i <= 12; ++i) {
    directory.push_back("photograph-" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
                        ".jpg");
    expected.push_back(i < 10 ? "PHOTOG~" + std::to_string(i) + ".JPG*"
                              : "PHOTO~" + std::to_string(i) + ".JPG*");
  }
  EXPECT_EQ(forms_of(directory), expected);

  // The shorter stem is shared with names whose six characters differ.
  directory.clear();
  for (int i = 0; i < 10; ++i) directory.push_back("abcdef-long-" + std::to_string(i) + ".txt");
  for (int i = 0; i < 10; ++i) directory.push_back("abcdex-long-" + std::to_string(i) + ".txt");
  const std::vector<std::string> shared = forms_of(directory);
  EXPECT_EQ(shared[8], "ABCDEF~9.TXT*");
  EXPECT_EQ(shared[9], "ABCDE~10.TXT*");
  EXPECT_EQ(shared[18], "ABCDEX~9.TXT*");
  EXPECT_EQ(shared[19], "ABCDE~11.TXT*");

  // A hundred needs two characters fewer; the rare thousandth and beyond too.
  directory.clear();
  for (int i = 0; i < 1000; ++i) directory.push_back(".same-stem-" + std::to_string(1000 + i));
  const std::vector<std::string> thousand = forms_of(directory);
  EXPECT_EQ(thousand[8], "SAME-S~9*");
  EXPECT_EQ(thousand[9], "SAME-~10*");
  EXPECT_EQ(thousand[99], "SAME~100*");
  EXPECT_EQ(thousand[999], "SAM~1000*");
}

TEST(ShortAliases, AHostNameKeepsAFormThatLooksLikeAnAlias) {
  EXPECT_EQ(
      forms_of({"installation-guide.txt", "INSTAL~1.TXT", "instal~3.txt", "installer-log.txt"}),
      (std::vector<std::string>{"INSTAL~2.TXT*", "INSTAL~1.TXT", "INSTAL~3.TXT", "INSTAL~4.TXT*"}));
  // Also in the shorter stem of ten and more.
  std::vector<std::string> directory{"photo~10.jpg"};
  for (int i = 1; i <= 10; ++i)
    directory.push_back("photograph-" + std::to_string(100 + i) + ".jpg");
  const std::vector<std::string> forms = forms_of(directory);
  EXPECT_EQ(forms[0], "PHOTO~10.JPG");
  EXPECT_EQ(forms[10], "PHOTO~11.JPG*");
}

TEST(ShortAliases, SharedFormsOfTheirOwnStayShared) {
  // Matching picks among these (the exact name first); no alias is made.
  EXPECT_EQ(forms_of({"readme.doc", "README.DOC", "ReadMe.doc", "readme.docx", "readme."}),
            (std::vector<std::string>{"README.DOC", "README.DOC", "README.DOC", "README~1.DOC*",
                                      "README"}));
}

}  // namespace
}  // namespace loramenu
