// The whole program on the fake host, reaching host names through the DOS
// lens: a document and the command file are found by their DOS form, the
// name written exactly so first, else the first in byte order.
#include <gtest/gtest.h>

#include "support/fake_host.hpp"

namespace loramenu {
namespace {

using testing::FakeHost;
using testing::run_program;

// The first row of the document that the first entry shows.
std::string first_line_viewed(FakeHost& fake) {
  fake.enter();
  Program program(fake.host());
  run_program(program);
  std::string row = program.screen().row_text(7);
  return row.erase(row.find_last_not_of(' ') + 1);
}

TEST(DosLensProgram, TheExactNameWinsThenTheFirstInByteOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> host_names;
    const char* shown;
  } cases[] = {
      {"the name written exactly so",
       {"docs/readme.doc", "docs/README.DOC", "docs/ReadMe.doc"},
       "README.DOC"},
      {"else the first in byte order", {"docs/readme.doc", "docs/ReadMe.doc"}, "ReadMe.doc"},
      {"a single one in any case", {"Docs/readme.DOC"}, "readme.DOC"},
  };
  for (const Case& c : cases) {
    FakeHost fake;
    fake.command_file("Doc,DOCS\\README.DOC,2\r\n");
    for (const std::string& name : c.host_names) {
      std::string dos_path = "C:\\" + name;
      std::replace(dos_path.begin(), dos_path.end(), '/', '\\');
      fake.files.add_file(dos_path, name.substr(name.find('/') + 1) + "\r\n");
    }
    EXPECT_EQ(first_line_viewed(fake), c.shown) << c.name;
  }
}

TEST(DosLensProgram, TheCommandFileIsFoundInAnyCase) {
  FakeHost fake;
  fake.files.add_file("C:\\loramenu.cmd", "Lower case,x,1\r\n");
  fake.files.add_file("C:\\LoraMenu.Cmd", "Mixed case,x,1\r\n");
  Program program(fake.host());
  run_program(program);
  EXPECT_EQ(program.screen().row_text(10).substr(1, 10), "Mixed case");
}

}  // namespace
}  // namespace loramenu
