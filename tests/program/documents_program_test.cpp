// The whole program on the fake host paging documents as Linux folders hold
// them: compressed, in UTF-8 with long lines and typographic punctuation,
// and read failures that the look ahead meets before the pages do.
#include <gtest/gtest.h>

#include "support/fake_host.hpp"
#include "support/gzip.hpp"

namespace loramenu {
namespace {

using testing::FakeHost;
using testing::gzip;
using testing::run_program;

std::string row(const TextScreen& s, int r) {
  std::string text = s.row_text(r);
  return text.erase(text.find_last_not_of(' ') + 1);
}

// The first entry pages DOC.GZ; `keys` after the RETURN.
struct Viewing {
  explicit Viewing(const std::string& contents) {
    fake.command_file("Changes,DOC.GZ,2\r\n");
    fake.files.add_file("C:\\DOC.GZ", contents);
  }
  const TextScreen& run() {
    fake.enter();
    program.emplace(fake.host());
    run_program(*program);
    return program->screen();
  }
  FakeHost fake;
  std::optional<Program> program;
};

TEST(DocumentsProgram, ACompressedDocumentPagesAsItsText) {
  std::string text;
  for (int i = 1; i <= 20; ++i) text += "change " + std::to_string(i) + "\n";
  Viewing viewing(
      gzip("speci\xe2\x80\x90"
           "fied \xe2\x80\x9cquotes\xe2\x80\x9d\xe2\x80\xa6\n" +
           text));
  const TextScreen& s = viewing.run();
  EXPECT_EQ(row(s, 7), "speci-fied \"quotes\"...");
  EXPECT_EQ(row(s, 8), "change 1");
  EXPECT_EQ(row(s, 22), "change 15");
  EXPECT_EQ(s.row_text(23).substr(0, 6), " Hit C");
}

TEST(DocumentsProgram, FailuresShowAtTheStepThatReadsThem) {
  std::string text;
  for (int i = 0; text.size() < 300000; ++i) text += std::to_string(i * 7919 % 100003) + "\r\n";
  std::string damaged = gzip(text);
  for (std::size_t i = 100; i < 200; ++i) damaged[i] ^= 0x55;
  struct Case {
    const char* name;
    std::string contents;
    std::optional<ErrorNumber> read_error;
    std::size_t error_after;
    const char* panel;
  } cases[] = {
      // Met by the look ahead at the open, reported by the end test that
      // reads the first byte, or by the line read that reaches the place.
      {"at the first byte", "Caf\xc3\xa9\r\n", 71, 0, "VANTOLA ERROR CODE  71 - 5110"},
      {"inside the first line", "Caf\xc3\xa9 " + std::string(300, 'x') + "\r\n", 71, 100,
       "VANTOLA ERROR CODE  71 - 5120"},
      // A gzip stream damaged near its start: what comes before the damage
      // is there, the first line cannot be read whole.
      {"a corrupt stream", damaged, std::nullopt, 0, "VANTOLA ERROR CODE  57 - 5120"},
      {"magic and nothing", "\x1f\x8b", std::nullopt, 0, "VANTOLA ERROR CODE  57 - 5110"},
  };
  for (const Case& c : cases) {
    Viewing viewing(c.contents);
    if (c.read_error) viewing.fake.files.fail_read("C:\\DOC.GZ", *c.read_error, c.error_after);
    const TextScreen& s = viewing.run();
    EXPECT_EQ(s.row_text(10).substr(24, 29), c.panel) << c.name;
  }
}

TEST(DocumentsProgram, AUtf8LineOfTwentyThousandCharactersIsShown) {
  std::string line;
  for (int i = 0; i < 20000; ++i) line += "\xc3\xa9";
  Viewing viewing(line + "\r\nafter 1\r\nafter 2\r\n");
  const TextScreen& s = viewing.run();
  // 20,000 cells scroll the window: its last rows show the line's end,
  // and the next lines follow it.
  EXPECT_EQ(s.row_text(6).find("DOCUMENTATION") != std::string::npos, true);
  EXPECT_EQ(s.row_text(10).find("ERROR"), std::string::npos);
  // (the last line, scrolled up to row 23, is under the prompt).
  EXPECT_EQ(row(s, 21), std::string(80, '\x82'));
  EXPECT_EQ(row(s, 22), "after 1");
}

}  // namespace
}  // namespace loramenu
