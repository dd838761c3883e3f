// Whether the user's locale takes UTF-8, and that asking leaves the
// program in the C locale.
#include "host/locale.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

namespace loramenu::host {
namespace {

// Sets the locale variables for one test and puts them back after it.
class LocaleEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::size_t i = 0; i < 4; ++i)
      if (const char* value = std::getenv(names[i])) saved_[i] = value;
    put("LOCPATH", nullptr);
  }
  void TearDown() override {
    for (std::size_t i = 0; i < 4; ++i) put(names[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }
  void set(const char* lc_all, const char* lc_ctype, const char* lang) {
    put("LC_ALL", lc_all);
    put("LC_CTYPE", lc_ctype);
    put("LANG", lang);
  }
  static void put(const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }

 private:
  static constexpr const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG", "LOCPATH"};
  std::optional<std::string> saved_[4];
};

// The C library keeps what it makes of LOCPATH for good: asked in a child
// that ends without its exit handlers, no leak checker sees that.
bool asked_in_child() {
  const pid_t child = fork();
  if (child == 0) _exit(locale_uses_utf8() ? 1 : 0);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST(Codeset, UtfEightByAnyOfItsSpellings) {
  for (const char* name : {"UTF-8", "utf-8", "UTF8", "utf8"}) EXPECT_TRUE(codeset_is_utf8(name));
  for (const char* name : {"ANSI_X3.4-1968", "ISO-8859-1", "ISO-8859-15", "UTF-16", "", "KOI8-R"})
    EXPECT_FALSE(codeset_is_utf8(name)) << name;
}

TEST(Colorterm, TwentyFourBitColourByEitherName) {
  for (const char* value : {"truecolor", "24bit", "TrueColor"})
    EXPECT_TRUE(colorterm_has_rgb(value));
  for (const char* value : {"", "1", "yes", "256", "truecolour", "24-bit", " truecolor"})
    EXPECT_FALSE(colorterm_has_rgb(value)) << value;
  EXPECT_FALSE(colorterm_has_rgb(nullptr));
}

TEST(TerminalErases, InTheBackgroundSetExceptInsideGnuScreenWithoutBce) {
  const char* session = "1234.pts-0.host";
  EXPECT_FALSE(terminal_erases_in_colour("screen", session));
  EXPECT_FALSE(terminal_erases_in_colour("screen-256color", session));
  EXPECT_TRUE(terminal_erases_in_colour("screen.xterm-256color-bce", session));
  EXPECT_TRUE(terminal_erases_in_colour("screen-bce", session));
  // tmux inside screen, and screen's TERM without screen.
  EXPECT_TRUE(terminal_erases_in_colour("tmux-256color", session));
  EXPECT_TRUE(terminal_erases_in_colour("screen", nullptr));
  EXPECT_TRUE(terminal_erases_in_colour("xterm-256color", nullptr));
  EXPECT_TRUE(terminal_erases_in_colour(nullptr, nullptr));
}

TEST(Monochrome, ByNoColorOfAnyValueOrATerminalWithoutColours) {
  for (const char* term : {"vt100", "vt52", "vt102", "vt220", "vt220-8bit", "vt100-am", "vt320-w",
                           "vt520", "xterm-mono", "linux-m"})
    EXPECT_TRUE(colour_unwanted(term, nullptr)) << term;
  for (const char* term : {"xterm-256color", "xterm", "tmux-256color", "screen", "linux", "vt340",
                           "vt525", "vt1000", "vt", "rxvt-unicode-256color", "dumb-ish"})
    EXPECT_FALSE(colour_unwanted(term, nullptr)) << term;
  EXPECT_FALSE(colour_unwanted(nullptr, nullptr));
  // Set at all, NO_COLOR wins, whatever the terminal and whatever its value.
  for (const char* value : {"1", "", "0", "no"}) {
    EXPECT_TRUE(colour_unwanted("xterm-256color", value)) << '"' << value << '"';
    EXPECT_TRUE(colour_unwanted(nullptr, value)) << '"' << value << '"';
  }
}

TEST(LocaleName, TellsWhereItCarriesTheCodeset) {
  const struct {
    const char* name;
    std::optional<bool> utf8;
  } cases[] = {
      {"C", false},
      {"POSIX", false},
      {"C.UTF-8", true},
      {"en_GB.utf8", true},
      {"sr_RS.UTF-8@latin", true},
      {"de_DE.ISO-8859-15@euro", false},
      {"ja_JP.eucJP", false},
      // Only the locale's files can tell.
      {"en_US", std::nullopt},
      {"german", std::nullopt},
      {"de_DE@euro", std::nullopt},
      {"en_US.", std::nullopt},
      {"./my.UTF-8", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_by_locale_name(c.name), c.utf8) << c.name;
}

TEST_F(LocaleEnvironment, TheCharacterTypeOfTheEnvironmentDecides) {
  set("C", nullptr, nullptr);
  EXPECT_FALSE(locale_uses_utf8());
  set(nullptr, nullptr, nullptr);
  EXPECT_FALSE(locale_uses_utf8()) << "no locale at all is the C locale";
  set(nullptr, "C", "C.UTF-8");
  EXPECT_FALSE(locale_uses_utf8()) << "LC_CTYPE comes before LANG";
  set("no_SUCH", nullptr, nullptr);
  EXPECT_FALSE(locale_uses_utf8()) << "a locale that cannot be loaded is the C locale";
  set("no_SUCH.UTF-8", nullptr, nullptr);
  EXPECT_TRUE(locale_uses_utf8()) << "a name that says UTF-8 is taken at its word";

  set(nullptr, nullptr, "C.UTF-8");
  if (std::setlocale(LC_CTYPE, "") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale here";
  std::setlocale(LC_CTYPE, "C");
  EXPECT_TRUE(locale_uses_utf8());
  set("C.UTF-8", "C", "C");
  EXPECT_TRUE(locale_uses_utf8()) << "LC_ALL comes first";
  // Where LOCPATH may define the name, the locale's files decide.
  put("LOCPATH", "/nonexistent");
  EXPECT_TRUE(asked_in_child()) << "the locale's own codeset, read from its files";
  set("no_SUCH.UTF-8", nullptr, nullptr);
  EXPECT_FALSE(asked_in_child()) << "a locale that nowhere has files is the C locale";
  // Asking changes nothing for the rest of the program.
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
}

}  // namespace
}  // namespace loramenu::host
