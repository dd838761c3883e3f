#include "commands/command_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/location_codes.hpp"
#include "support/fake_file_service.hpp"

namespace loramenu {
namespace {

using testing::FakeFileService;

const std::string command_file = "C:\\LORAMENU.CMD";

// Records what the load does with the program's flow: the handler it
// installs, the failures it takes over (with the step that was running)
// and whether it resumes.
class FakeSteps final : public StepControl {
 public:
  void step(LocationCode code) override { current = code; }
  void install_handler(FailureHandler h) override { handler = h; }
  void take_failure(const Failure& f) override {
    EXPECT_FALSE(handling);
    handling = true;
    failures.push_back({f.number, current});
  }
  void resume() override { handling = false; }

  struct Taken {
    ErrorNumber number;
    LocationCode location;
    friend bool operator==(const Taken&, const Taken&) = default;
  };
  LocationCode current = 0;
  FailureHandler handler = FailureHandler::ErrorPanel;
  bool handling = false;
  std::vector<Taken> failures;
};

struct Load {
  FakeFileService service;
  InputFiles files{service};
  FakeSteps steps;
  CommandTable table;

  // Each slot as name|argument|kind.
  std::vector<std::string> run() {
    load_command_table(table, files, steps);
    EXPECT_EQ(service.open_handles(), 0);
    EXPECT_FALSE(steps.handling);
    EXPECT_EQ(steps.handler, FailureHandler::TableLoadFallback);
    std::vector<std::string> slots;
    for (const CommandEntry& e : table) slots.push_back(e.name + "|" + e.argument + "|" + e.kind);
    return slots;
  }
};

std::string records(int count, int first = 1) {
  std::string text;
  for (int i = first; i < first + count; ++i) {
    const std::string n = std::to_string(i);
    text += "Entry " + n + ",run" + n + ".bat,1\r\n";
  }
  return text;
}

std::string slot(int i) {
  const std::string n = std::to_string(i);
  return "Entry " + n + "|run" + n + ".bat|1";
}

const std::string exit_entry = "EXIT LORAMENU||9";
const std::string about_entry = "ABOUT VANTOLA|VANTOLA.DAT|7";
const std::string star = "*||";

TEST(LoadCommandTable, MissingFileGivesTheFixErrorSlot) {
  Load load;
  EXPECT_EQ(load.run(), (std::vector<std::string>{"FIX ERROR||9", star, star, star, star, star,
                                                  exit_entry, about_entry}));
  EXPECT_EQ(load.steps.failures, (std::vector<FakeSteps::Taken>{{53, loc::load_open}}));
}

TEST(LoadCommandTable, RecordCounts) {
  struct Case {
    std::string contents;
    std::vector<std::string> slots;
  };
  const Case cases[] = {
      {"", {star, star, star, star, star, star, exit_entry, about_entry}},
      {records(2), {slot(1), slot(2), star, star, star, star, exit_entry, about_entry}},
      {records(6), {slot(1), slot(2), slot(3), slot(4), slot(5), slot(6), exit_entry, about_entry}},
      // The seventh is read into slot 6, then the end is met: exit entry.
      {records(7), {slot(1), slot(2), slot(3), slot(4), slot(5), slot(6), exit_entry, about_entry}},
      // Eight read: slot 6 keeps the seventh, the eighth makes way for about.
      {records(8), {slot(1), slot(2), slot(3), slot(4), slot(5), slot(6), slot(7), about_entry}},
      {records(12), {slot(1), slot(2), slot(3), slot(4), slot(5), slot(6), slot(7), about_entry}},
      // Ctrl-Z after the last line end changes nothing.
      {records(2) + "\x1a" + records(3, 3),
       {slot(1), slot(2), star, star, star, star, exit_entry, about_entry}},
  };
  for (const Case& c : cases) {
    Load load;
    load.service.add_file(command_file, c.contents);
    EXPECT_EQ(load.run(), c.slots) << c.contents;
    EXPECT_TRUE(load.steps.failures.empty());
  }
}

TEST(LoadCommandTable, MisshapenFiles) {
  struct Case {
    std::string contents;
    std::vector<std::string> slots;
  };
  const Case cases[] = {
      // A blank line after the last record: an empty name, then 62.
      {records(2) + "\r\n",
       {"FIX ERROR|run1.bat|9", slot(2), star, star, star, star, exit_entry, about_entry}},
      // A comma at a line's end: the next record begins with an empty name.
      {"A,a.bat,1,\r\nB,b.bat\r\n",
       {"A|a.bat|1", "*|B|b.bat", star, star, star, star, exit_entry, about_entry}},
      // LF-only lines run each kind into the next name, until a record is
      // cut short.
      {"A,a.bat,1\nB,b.bat,2\nC,c.bat,3\n",
       {"FIX ERROR|a.bat|9", "b.bat|2C|c.bat", "3||", star, star, star, exit_entry, about_entry}},
      // Quoted fields may hold commas and line ends; a kind may be empty.
      {"\"Say, hi\",\"a\r\nb\",9\r\nNo kind,x,\r\n",
       {"Say, hi|a\r\nb|9", "No kind|x|", star, star, star, star, exit_entry, about_entry}},
  };
  for (const Case& c : cases) {
    Load load;
    load.service.add_file(command_file, c.contents);
    EXPECT_EQ(load.run(), c.slots) << c.contents;
  }
}

TEST(LoadCommandTable, NamesWrittenInUtf8AreShownThroughThePcCells) {
  struct Case {
    std::string contents;
    std::vector<std::string> slots;
  };
  const Case cases[] = {
      // The names become the codes whose glyphs they are (the euro sign has
      // none); arguments and kinds stay byte for byte.
      {"Caf\xc3\xa9 cr\xc3\xa8me,echo caf\xc3\xa9,1\r\n\xe2\x95\x90 \xe2\x82\xac,"
       "r\xc3\xa9sum\xc3\xa9.txt,\xc3\xa9\r\n",
       {"Caf\x82 cr\x8ame|echo caf\xc3\xa9|1", "\xcd \xfe|r\xc3\xa9sum\xc3\xa9.txt|\xc3\xa9", star,
        star, star, star, exit_entry, about_entry}},
      // A command file in the PC's own code page reads as it always did,
      // also where its bytes could start a UTF-8 character.
      {"Caf\x82 \xc9\xcd\xbb,echo \xc3,1\r\n",
       {"Caf\x82 \xc9\xcd\xbb|echo \xc3|1", star, star, star, star, star, exit_entry, about_entry}},
  };
  for (const Case& c : cases) {
    Load load;
    load.service.add_file(command_file, c.contents);
    EXPECT_EQ(load.run(), c.slots) << c.contents;
    EXPECT_TRUE(load.steps.failures.empty());
  }
}

TEST(LoadCommandTable, AShrunkFileLeavesLaterSlotsAsTheyWere) {
  Load load;
  load.service.add_file(command_file, records(5));
  load.run();
  load.service.add_file(command_file, records(3, 11));
  EXPECT_EQ(load.run(), (std::vector<std::string>{slot(11), slot(12), slot(13), slot(4), slot(5),
                                                  star, exit_entry, about_entry}));
}

TEST(LoadCommandTable, AReadFailureInTheThirdRecord) {
  Load load;
  load.table[2] = {"old", "old argument", "old kind"};
  const std::string contents = records(2) + "Third,third.bat,3\r\n";
  // The third record's name is in the first block; its argument is not.
  load.service.add_file(command_file, contents);
  load.service.fail_read(command_file, 71, records(2).size() + 6);
  EXPECT_EQ(load.run(), (std::vector<std::string>{"FIX ERROR|run1.bat|9", slot(2),
                                                  "Third|old argument|old kind", star, star, star,
                                                  exit_entry, about_entry}));
  EXPECT_EQ(load.steps.failures, (std::vector<FakeSteps::Taken>{{71, loc::load_read_record}}));
}

TEST(LoadCommandTable, AFailingEndTestIsTakenAtItsStep) {
  Load load;
  // One record filling exactly one block: the end test needs the next.
  load.service.add_file(command_file, "A,a," + std::string(512 - 6, '1') + "\r\n");
  load.service.fail_read(command_file, 72, 512);
  EXPECT_EQ(load.run()[0], "FIX ERROR|a|9");
  EXPECT_EQ(load.steps.failures, (std::vector<FakeSteps::Taken>{{72, loc::load_end_test}}));
}

TEST(LoadCommandTable, AFailureAfterTheLoadStillEndsInTheFallback) {
  // Drawing the menu frame fails while the fallback is still the handler:
  // the load's last steps run again, from the "FIX ERROR" slot on.
  Load load;
  load.service.add_file(command_file, records(8));
  load.run();
  finish_after_failed_load(load.table, load.files, load.steps);
  EXPECT_EQ(load.table[0], (CommandEntry{"FIX ERROR", "run1.bat", "9"}));
  EXPECT_EQ(load.table[1].name, "Entry 2");
  EXPECT_EQ(load.table[exit_slot], (CommandEntry{"EXIT LORAMENU", "", "9"}));
  EXPECT_EQ(load.table[about_slot], (CommandEntry{"ABOUT VANTOLA", "VANTOLA.DAT", "7"}));
}

}  // namespace
}  // namespace loramenu
