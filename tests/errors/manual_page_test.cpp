// The manual's list of error numbers against the program's own table, so
// that neither changes without the other.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "errors/error_numbers.hpp"

namespace loramenu {
namespace {

// Number to the line that follows it in the DIAGNOSTICS section, whose
// entries are ".TP", ".B number", then the text.
std::map<int, std::string> manual_error_entries() {
  std::ifstream page(LORAMENU_SOURCE_DIR "/doc/loramenu.1.in");
  std::map<int, std::string> entries;
  bool in_section = false;
  std::string line;
  while (std::getline(page, line)) {
    if (line.starts_with(".SH")) in_section = line == ".SH DIAGNOSTICS";
    if (!in_section || !line.starts_with(".B ")) continue;
    const int number = std::stoi(line.substr(3));
    std::string text;
    std::getline(page, text);
    entries[number] = text;
  }
  return entries;
}

TEST(ManualPage, ListsEveryErrorNumberWithItsText) {
  const std::map<int, std::string> entries = manual_error_entries();
  ASSERT_FALSE(entries.empty()) << "no DIAGNOSTICS entries in doc/loramenu.1.in";
  int with_text = 0;
  for (int number = 1; number <= 65535; ++number) {
    const std::string text(error_text(static_cast<ErrorNumber>(number)));
    if (text == "Unprintable error") continue;
    ++with_text;
    const auto entry = entries.find(number);
    ASSERT_NE(entry, entries.end()) << number << " " << text << " is not in the manual";
    EXPECT_TRUE(entry->second.starts_with(text + ".") || entry->second.starts_with(text + ":"))
        << number << ": the manual says \"" << entry->second << "\", the program \"" << text
        << "\"";
  }
  EXPECT_EQ(static_cast<int>(entries.size()), with_text)
      << "the manual lists numbers the program has no text for";
}

}  // namespace
}  // namespace loramenu
