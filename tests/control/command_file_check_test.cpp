/*
 * Runs check_command_file over menu command files held by a fake file service and compares its
 * report and status, word for word, with the expected ones. A test fills the files, host and
 * options gathered in Check, then asks for the slot lines, the problems or the status. Each
 * request runs the whole check again, so a test can alter the fakes between two requests and see
 * the effect. The report is taken apart by position, so the tests rest on its fixed head of ten
 * lines. A large table covers mistakes in a file's contents; the tests around it cover the slots,
 * the interpreter and PATH, unreadable files, and how a document's name finds its file.
 */
#include "control/command_file_check.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "errors/jumps.hpp"
#include "support/fake_file_service.hpp"
#include "support/gzip.hpp"

namespace loramenu {
namespace {

using testing::FakeFileService;

// The path under which the fake holds the file. The reports name it without the drive, as
// LORAMENU.CMD. A test of a missing file simply never adds it.
const std::string command_file = "C:\\LORAMENU.CMD";

// The machine the check asks about, reduced to a list of variables and a set of runnable paths.
// Both are public, so a test can change them between two runs of the same check.
class FakeCheckHost final : public CheckHost {
 public:
  std::vector<std::string> environment() const override { return env; }
  // An exact match on the path's text, with nothing normalised: "./tool" and "tool" are different
  // programs here. A test therefore also fixes how the check spells the paths it tries.
  bool can_run(const std::string& path) const override { return programs.contains(path); }

  // No COMSPEC, so the interpreter the reports name is "/bin/sh". A test that wants another one
  // appends the variable.
  std::vector<std::string> env{"PATH=/usr/bin:/bin"};
  // Each program is in one PATH directory only: date in /usr/bin, ls in /bin. The PATH tests
  // depend on that, since a PATH of /bin without /usr/bin must lose date.
  std::set<std::string> programs{"/bin/sh", "/usr/bin/date", "/bin/ls"};
};

// One check with everything it reads. Nothing is cached between calls, so files, host and options
// may be changed at any time and the next call reports on the new state.
struct Check {
  FakeFileService files;
  FakeCheckHost host;
  // The directory shown before the file's name, then whether the report may use UTF-8. Tests that
  // need other values assign the members before asking for lines.
  CheckOptions options{"", true};

  CheckReport run() { return check_command_file(files, host, options); }

  // The report's lines.
  std::vector<std::string> lines() {
    // The text is cut at each LF, and empty lines are kept because the blank line after the slots
    // counts as one. For "a\n\nb\n" the ends found are 1, 2 and 4, which gives "a", "" and "b" and
    // leaves start at 5, the size of the text.
    const std::string text = run().text;
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      out.push_back(text.substr(start, end - start));
    // An unfinished last line would not be in the result, and start would stop short of the size,
    // so this catches what the loop leaves out. It is an EXPECT because gtest's ASSERT macros
    // return without a value and cannot stand in a function that returns one.
    EXPECT_EQ(start, text.size()) << "the report ends with a line end";
    return out;
  }

  // The problems and the summary: the lines after the slots.
  std::vector<std::string> problems() {
    std::vector<std::string> all = lines();
    // Eleven is the heading, eight slots, the blank line and at least one line more: a file with
    // nothing wrong still gets "no problems".
    EXPECT_GE(all.size(), 11u);
    EXPECT_EQ(all[9], "");
    // Index 10 is the first line after the blank one at index 9. The braces choose the vector's
    // range constructor, as iterators do not convert to strings.
    return {all.begin() + 10, all.end()};
  }
};

// Records that are faultless one by one: a short name, a command found on PATH and a known kind.
// Whatever the check reports about them can then come only from their number. records(2) is "Entry
// 1,date,1" and "Entry 2,date,1", each ended by CR LF.
std::string records(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "Entry " + std::to_string(i) + ",date,1\r\n";
  return text;
}

TEST(CommandFileCheck, TheSlotsAsTheMenuShowsThem) {
  Check check;
  // Six records, so slots 0 to 5 come from the file and slots 6 and 7 show their fixed entries.
  // The first record spells its document in lower case, while the report must give the name as the
  // folder has it, MANUAL.DOC.
  check.files.add_file(command_file,
                       "Manual,manual.doc,2\r\n"
                       "Files,FILES.LST,3\r\n"
                       "Today,date \"+%A\",1\r\n"
                       "Shell,,4\r\n"
                       "Order form,ORDER.FRM,5\r\n"
                       "\x82t\xe9,x\x1b[2J,1\r\n");
  check.files.add_file("C:\\MANUAL.DOC", "text");
  check.files.add_file("C:\\FILES.LST", "files");
  // The name column is 17 cells: the box's 15 and two blanks. "Manual" is followed by 11 blanks,
  // and the three-glyph name by 14 although it takes four bytes in UTF-8. A command's length
  // counts characters before any are shown as codes: x, the escape byte, [, 2 and J make 5.
  const std::vector<std::string> expected{
      "LORAMENU.CMD, as the menu reads it:",
      "slot 0  Manual           kind 2   pages through MANUAL.DOC",
      "slot 1  Files            kind 3   pages through FILES.LST",
      "slot 2  Today            kind 1   runs (10 characters): date \"+%A\"",
      "slot 3  Shell            kind 4   starts the command interpreter on its own: the command "
      "line is empty",
      "slot 4  Order form       kind 5   shows the COMMAND FUNCTION PROBLEM notice",
      // A name in the PC's glyphs; a command's bytes that are not text shown as codes.
      "slot 5  \xc3\xa9t\xce\x98" + std::string(14, ' ') +
          "kind 1   runs (5 characters): x\\x1B[2J",
      "slot 6  EXIT LORAMENU             leaves LORAMENU",
      "slot 7  ABOUT VANTOLA             shows the about panel",
      "",
  };
  const std::vector<std::string> lines = check.lines();
  ASSERT_GE(lines.size(), expected.size());
  // Only the heading, the slots and the blank line are compared. The problem that slot 4's kind 5
  // raises comes after them and is left to the table below. The size is asserted first because the
  // slice needs ten lines to exist.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 10), expected);

  // Without UTF-8 the names come as ASCII and the command's other bytes as codes.
  check.options.utf8 = false;
  EXPECT_EQ(check.lines()[6], "slot 5  et?              kind 1   runs (5 characters): x\\x1B[2J");
}

TEST(CommandFileCheck, NamesWrittenInUtf8AreMeasuredInCells) {
  // Fifteen characters in 22 bytes fit the box; a sixteenth does not.
  Check check;
  // The literals are split before the "e" because a hex escape takes every hex digit that follows
  // it: "\xa9e" in one piece would be a single escape, not a byte and a letter. The expected
  // strings below are split for the same reason.
  check.files.add_file(command_file,
                       "Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9"
                       "e \xe2\x95\x90\xe2\x95\x90,date,1\r\n"
                       "Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9"
                       "e \xe2\x95\x90\xe2\x95\x90!,date,1\r\n");
  const std::vector<std::string> lines = check.lines();
  // The name that just fits still has the two blanks between it and the kind, so the padding too
  // must count cells: padding by bytes would put none after a name of 22.
  EXPECT_EQ(lines[1],
            "slot 0  Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9"
            "e \xe2\x95\x90\xe2\x95\x90  kind 1   runs (4 characters): date");
  EXPECT_EQ(check.problems(),
            (std::vector<std::string>{"LORAMENU.CMD:2:1: warning: record 2, field 1 (name): the "
                                      "name is 16 characters wide and the menu box 15: it runs "
                                      "on past the box",
                                      "1 warning"}));
}

TEST(CommandFileCheck, WhatTheMenuDoesWithABrokenFile) {
  Check check;
  // The first record is complete and the second ends before its kind. The load fails at the
  // second, yet it is slot 0 that is overwritten with FIX ERROR, so the good first record is lost.
  // Slot 1 keeps the name it had already been given, and slot 2, never reached, shows a star.
  check.files.add_file(command_file, "Manual,MISSING.DOC,2\r\nA,date\r\n");
  const std::vector<std::string> lines = check.lines();
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[1],
            "slot 0  FIX ERROR        kind 9   shows the COMMAND FUNCTION PROBLEM notice");
  EXPECT_EQ(lines[2],
            "slot 1  A                no kind  shows the COMMAND FUNCTION PROBLEM notice");
  EXPECT_EQ(lines[3],
            "slot 2  *                no kind  shows the COMMAND FUNCTION PROBLEM notice");

  // No file is added, so the open itself fails. The menu shows the same FIX ERROR slot as for a
  // file cut short, and only the problem line tells the two apart. It carries no line or column,
  // as there is no place in the file to point at.
  Check missing;
  EXPECT_EQ(missing.lines()[1],
            "slot 0  FIX ERROR        kind 9   shows the COMMAND FUNCTION PROBLEM notice");
  EXPECT_EQ(missing.problems(),
            (std::vector<std::string>{
                "LORAMENU.CMD: error: cannot be opened, error 53, File not found: slot 0 reads "
                "FIX ERROR",
                "1 error"}));
  EXPECT_EQ(missing.run().status, 1);

  Check documents;
  // The command file is sound here and only its documents fail, so the slots keep their own names
  // and kinds and show the error that RETURN would give: 53 for a missing file, 75 for a directory
  // opened as a document.
  documents.files.add_file(command_file, "Gone,GONE.TXT,2\r\nDir,DOCS,3\r\n");
  documents.files.add_directory("C:\\DOCS");
  const std::vector<std::string> shown = documents.lines();
  EXPECT_EQ(shown[1], "slot 0  Gone             kind 2   fails with error 53, File not found");
  EXPECT_EQ(shown[2],
            "slot 1  Dir              kind 3   fails with error 75, Path/File access error");
}

// One command file and all that the report says after the slots, the summary line included. In
// every case of the table the status is 1 when the summary counts an error and 0 when it counts
// warnings alone or nothing.
struct Case {
  std::string name;
  std::string contents;
  std::vector<std::string> problems;
  int status;
};

// A position is line:column, counted from 1, where the field starts. In "Manual,MANUAL.DOC,2" the
// name and its comma take 7 columns and the argument and its comma 11, so the kind is at 1:19. The
// problems are expected in the order of the file, then the summary; notes are indented by two
// blanks.
TEST(CommandFileCheck, ProblemsOfCommandFiles) {
  // "echo " is 5 characters, so this is one over the limit of 124. The same case has a second
  // record with 119 x's, exactly 124 characters, which must pass without a word.
  const std::string long_command = "echo " + std::string(120, 'x');  // 125 characters
  const Case cases[] = {
      {"clean",
       "Manual,MANUAL.DOC,2\r\nToday,date,1\r\nGuide,INSTAL~1.TXT,3\r\nList,ls -l | sort,4",
       {"no problems"},
       0},
      // The cause named once, with its fix; what follows from it folded
      // under it as notes, which count for nothing.
      {"LF line ends",
       "Manual,MANUAL.DOC,2\nToday,date,1\n",
       {"LORAMENU.CMD:1:19: error: record 1, field 3 (kind): line 1 ends in LF alone and only a "
        "CR ends a field, so this field runs on into the next line and reads \"2Today\"; the "
        "fields after it are read out of place. Give the file CR LF line ends: unix2dos "
        "LORAMENU.CMD, or :set ff=dos in vim before writing it",
        "  LORAMENU.CMD:1:19: note: record 1, field 3 (kind): \"2Today\" is none of the kinds 1 "
        "to 4: RETURN shows the COMMAND FUNCTION PROBLEM notice",
        "  LORAMENU.CMD:2:7: note: record 2: cut short, the file ends before its kind (field 3): "
        "slot 0 reads FIX ERROR",
        "1 error"},
       1},
      // A problem before the first LF is its own; every later line end is
      // a note of the first.
      {"LF line ends after a good line",
       "A name wider than the box,date,1\r\nManual,MANUAL.DOC,2\nToday,date,1\nList,ls,1\n",
       {"LORAMENU.CMD:1:1: warning: record 1, field 1 (name): the name is 25 characters wide and "
        "the menu box 15: it runs on past the box",
        "LORAMENU.CMD:2:19: error: record 2, field 3 (kind): line 2 ends in LF alone, as later "
        "lines do, and only a CR ends a field, so this field runs on into the next line and "
        "reads \"2Today\"; the fields after it are read out of place. Give the file CR LF line "
        "ends: unix2dos LORAMENU.CMD, or :set ff=dos in vim before writing it",
        "  LORAMENU.CMD:2:19: note: record 2, field 3 (kind): \"2Today\" is none of the kinds 1 "
        "to 4: RETURN shows the COMMAND FUNCTION PROBLEM notice",
        "  LORAMENU.CMD:3:12: note: record 3, field 2 (argument): runs on past the end of line 3 "
        "and reads \"1List\"",
        "  LORAMENU.CMD:4:6: note: record 3, field 3 (kind): \"ls\" is none of the kinds 1 to 4: "
        "RETURN shows the COMMAND FUNCTION PROBLEM notice",
        "  LORAMENU.CMD:4:9: note: record 4: cut short, the file ends before its argument (field "
        "2): slot 0 reads FIX ERROR",
        "1 error, 1 warning"},
       1},
      // Said at the line that is short, not as the next record's problem.
      {"a line with two fields",
       "Manual,MANUAL.DOC,2\r\nToday,date\r\nList,ls,1\r\nFiles,ls,1\r\n",
       {"LORAMENU.CMD:2:1: error: record 2: line 2 holds only the name and the argument (2 of "
        "the 3 fields): the kind is read from line 3, starting with \"List\", and every later "
        "field moves along",
        "LORAMENU.CMD:3:1: warning: record 2, field 3 (kind): \"List\" is none of the kinds 1 to "
        "4: RETURN shows the COMMAND FUNCTION PROBLEM notice",
        "LORAMENU.CMD:4:1: warning: record 3, field 3 (kind): \"Files\" is none of the kinds 1 "
        "to 4: RETURN shows the COMMAND FUNCTION PROBLEM notice",
        "LORAMENU.CMD:4:7: error: record 4: cut short, the file ends before its kind (field 3): "
        "slot 0 reads FIX ERROR",
        "2 errors, 2 warnings"},
       1},
      {"a line with one field",
       "Manual\r\nToday,date,1\r\n",
       {"LORAMENU.CMD:1:1: error: record 1: line 1 holds only the name (1 of the 3 fields): the "
        "argument and the kind are read from line 2, starting with \"Today\", and every later "
        "field moves along",
        "LORAMENU.CMD:2:7: warning: record 1, field 3 (kind): \"date\" is none of the kinds 1 to "
        "4: RETURN shows the COMMAND FUNCTION PROBLEM notice",
        "LORAMENU.CMD:2:12: error: record 2: cut short, the file ends before its argument (field "
        "2): slot 0 reads FIX ERROR",
        "2 errors, 1 warning"},
       1},
      // A record laid out over lines, each field ending one, is read as
      // written.
      {"a record over three lines", "Today\r\ndate\r\n1\r\n", {"no problems"}, 0},
      // Quotes that do not do what they seem to: each cites the rule.
      {"text after the closing quote",
       "\"Manual\" v2,MANUAL.DOC,2\r\n",
       {"LORAMENU.CMD:1:10: error: record 1, field 1 (name): \"v2\" after the closing quote is "
        "read as the next field, and every later field moves one place along: a field is quoted "
        "only when a double quote is its first character, and then it ends at the next double "
        "quote; put the whole field in double quotes, or none of it",
        "LORAMENU.CMD:1:13: warning: record 1, field 3 (kind): \"MANUAL.DOC\" is none of the "
        "kinds 1 to 4: RETURN shows the COMMAND FUNCTION PROBLEM notice",
        "LORAMENU.CMD:1:24: error: record 2: cut short, the file ends before its argument (field "
        "2): slot 0 reads FIX ERROR",
        "2 errors, 1 warning"},
       1},
      {"a quote in the middle",
       "Say \"hi\",echo \"a, b\",1\r\n",
       {"LORAMENU.CMD:1:15: warning: record 1, field 2 (argument): the double quote here quotes "
        "nothing, and the comma after it ends the field at \"echo \"a\": a field is quoted only "
        "when a double quote is its first character, and then it ends at the next double quote; "
        "a quoted field cannot hold a double quote, so quote the whole field and use single "
        "quotes inside it",
        "LORAMENU.CMD:1:18: warning: record 1, field 3 (kind): \"b\"\" is none of the kinds 1 to "
        "4: RETURN shows the COMMAND FUNCTION PROBLEM notice",
        "LORAMENU.CMD:1:22: error: record 2: cut short, the file ends before its argument (field "
        "2): slot 0 reads FIX ERROR",
        "1 error, 2 warnings"},
       1},
      {"quoted after a tab, with more after the quote",
       "\t\"Manual\" v2,MANUAL.DOC,2\r\n",
       {"LORAMENU.CMD:1:11: warning: record 1, field 1 (name): \"v2\" after the closing quote is "
        "dropped: a field is quoted only when a double quote is its first character, and then "
        "it ends at the next double quote, and what follows it up to the comma is left out",
        "1 warning"},
       0},
      {"cut short",
       "Manual,MANUAL.DOC,2\r\nToday,date\r\n",
       {"LORAMENU.CMD:2:1: error: record 2: cut short, the file ends before its kind (field 3): "
        "slot 0 reads FIX ERROR",
        "1 error"},
       1},
      {"blank last line",
       "Manual,MANUAL.DOC,2\r\n\r\n",
       {"LORAMENU.CMD:2:1: error: record 2: a blank line after the last record, read as a record "
        "that the file ends inside: slot 0 reads FIX ERROR",
        "1 error"},
       1},
      {"blanks after the last record",
       "Manual,MANUAL.DOC,2,  ",
       {"LORAMENU.CMD:1:21: error: record 2: blanks after the last record, read as a record that "
        "the file ends inside: slot 0 reads FIX ERROR",
        "1 error"},
       1},
      {"blank line between records",
       "Manual,MANUAL.DOC,2\r\n\r\nToday,date,1\r\n",
       {"LORAMENU.CMD:2:1: error: record 2, field 1 (name): blank line 2 is read as an empty "
        "name, and every later field moves one place along",
        "LORAMENU.CMD:3:7: warning: record 2, field 3 (kind): \"date\" is none of the kinds 1 to "
        "4: "
        "RETURN shows the COMMAND FUNCTION PROBLEM notice",
        "LORAMENU.CMD:3:12: error: record 3: cut short, the file ends before its argument (field "
        "2): slot 0 reads FIX ERROR",
        "2 errors, 1 warning"},
       1},
      // Three blank lines are a record of nothing: an empty slot, as intended.
      {"an empty slot", "Manual,MANUAL.DOC,2\r\n\r\n\r\n\r\nToday,date,1\r\n", {"no problems"}, 0},
      {"seven records",
       records(7),
       {"LORAMENU.CMD:7:1: error: record 7: never shown: slot 6 shows the seventh record only "
        "when the file has an eighth, and is EXIT LORAMENU otherwise",
        "1 error"},
       1},
      {"eight records",
       records(8),
       {"LORAMENU.CMD:7:1: warning: record 7: shown in slot 6, where RETURN leaves LORAMENU "
        "whatever its kind",
        "LORAMENU.CMD:8:1: warning: record 8: never shown, since slot 7 is always ABOUT VANTOLA",
        "2 warnings"},
       0},
      {"more than eight records",
       records(8) + "\r\n" + records(2),
       {"LORAMENU.CMD:7:1: warning: record 7: shown in slot 6, where RETURN leaves LORAMENU "
        "whatever its kind",
        "LORAMENU.CMD:8:1: warning: record 8: never shown, since slot 7 is always ABOUT VANTOLA",
        "LORAMENU.CMD:9:1: error: record 9: never read, nor anything after it: the menu reads "
        "eight records",
        "1 error, 2 warnings"},
       1},
      // Blank lines after the eighth record are never read, and harmless.
      {"eight records and blanks",
       records(8) + "\r\n\r\n  \r\n\r\n",
       {"LORAMENU.CMD:7:1: warning: record 7: shown in slot 6, where RETURN leaves LORAMENU "
        "whatever its kind",
        "LORAMENU.CMD:8:1: warning: record 8: never shown, since slot 7 is always ABOUT VANTOLA",
        "2 warnings"},
       0},
      {"unknown kind",
       "Order form,ORDER.FRM,5\r\nBlank,,\r\n",
       {"LORAMENU.CMD:1:22: warning: record 1, field 3 (kind): \"5\" is none of the kinds 1 to 4: "
        "RETURN shows the COMMAND FUNCTION PROBLEM notice",
        "LORAMENU.CMD:2:8: warning: record 2, field 3 (kind): \"\" is none of the kinds 1 to 4: "
        "RETURN shows the COMMAND FUNCTION PROBLEM notice",
        "2 warnings"},
       0},
      {"command over 124 characters",
       "Long," + long_command + ",1\r\nLongest,echo " + std::string(119, 'x') + ",4\r\n",
       {"LORAMENU.CMD:1:6: error: record 1, field 2 (argument): a command line of 125 characters, "
        "more than 124: RETURN fails with error 5, Illegal function call",
        "1 error"},
       1},
      {"names wider than the box",
       "Fifteen letters,date,1\r\nSixteen letters!,date,1\r\n" + std::string(80, 'N') +
           ",date,1\r\n",
       {"LORAMENU.CMD:2:1: warning: record 2, field 1 (name): the name is 16 characters wide and "
        "the menu box 15: it runs on past the box",
        "LORAMENU.CMD:3:1: warning: record 3, field 1 (name): the name is 80 characters wide and "
        "the menu box 15: it starts on the next row",
        "2 warnings"},
       0},
      {"unreachable documents",
       "Missing,NOTES.TXT,2\r\nGuide,installation-guide.txt,3\r\nIn docs,docs\\Release-Notes.txt,2"
       "\r\nNo drive,D:MANUAL.DOC,2\r\n",
       {"LORAMENU.CMD:1:9: error: record 1, field 2 (argument): the document cannot be opened: "
        "RETURN fails with error 53, File not found",
        "LORAMENU.CMD:2:7: error: record 2, field 2 (argument): the document cannot be opened: "
        "RETURN fails with error 64, Bad file name; write \"INSTAL~1.TXT\" to reach "
        "installation-guide.txt",
        "LORAMENU.CMD:3:9: error: record 3, field 2 (argument): the document cannot be opened: "
        "RETURN fails with error 64, Bad file name; write \"docs\\RELEAS~1.TXT\" to reach "
        "docs/release-notes.txt",
        "LORAMENU.CMD:4:10: error: record 4, field 2 (argument): the document cannot be opened: "
        "RETURN fails with error 68, Device unavailable",
        "4 errors"},
       1},
      // What earlier versions opened by cutting the long name to 8.3.
      {"a long name cut to 8.3",
       "Cut,MANUAL.HTM,2\r\n",
       {"LORAMENU.CMD:1:5: error: record 1, field 2 (argument): the document cannot be opened: "
        "RETURN fails with error 53, File not found; write \"MANUAL~1.HTM\" to reach "
        "manual.html",
        "1 error"},
       1},
      {"first words",
       "A,frobnicate --now,1\r\nB,cd /tmp; ls,1\r\nC,PAGER=less ls -l,1\r\nD,./run.sh,4\r\n"
       "E,$EDITOR notes,1\r\nF,  2>/dev/null nothing,1\r\n",
       {"LORAMENU.CMD:1:3: warning: record 1, field 2 (argument): \"frobnicate\" is neither a "
        "shell builtin nor found on PATH",
        "LORAMENU.CMD:4:3: warning: record 4, field 2 (argument): \"./run.sh\" is not a program "
        "file that can be run",
        "2 warnings"},
       0},
      // Run as the interpreter alone: a shell prompt, from a menu that may
      // be all a kiosk user was meant to have.
      {"empty command line",
       "Shell,,1\r\nQuoted,\"\",4\r\n",
       {"LORAMENU.CMD:1:7: warning: record 1, field 2 (argument): the command line is empty: "
        "RETURN starts an interactive shell, \"/bin/sh\", which runs whatever the user types "
        "until they leave it",
        "LORAMENU.CMD:2:8: warning: record 2, field 2 (argument): the command line is empty: "
        "RETURN starts an interactive shell, \"/bin/sh\", which runs whatever the user types "
        "until they leave it",
        "2 warnings"},
       0},
  };
  for (const Case& c : cases) {
    // A fresh check for each case, so that no file or setting of one case reaches the next.
    Check check;
    check.files.add_file(command_file, c.contents);
    // These four documents are there in every case, so a case that names one of them correctly
    // gets no complaint about it. A document that should be missing, such as NOTES.TXT, must not
    // be added here.
    check.files.add_file("C:\\MANUAL.DOC", "text");
    // Too long for an 8.3 name: written in full it fails with error 64, and it is reached as
    // INSTAL~1.TXT, which the first case uses without a problem.
    check.files.add_file("C:\\installation-guide.txt", "guide");
    check.files.add_file("C:\\docs\\release-notes.txt", "notes");
    // Reached as MANUAL~1.HTM. The plain MANUAL.HTM must not open it, although cutting the
    // extension to three letters would give just that.
    check.files.add_file("C:\\manual.html", "page");
    // The case's name goes with each failure, and EXPECT lets the remaining cases run after one
    // has failed.
    EXPECT_EQ(check.problems(), c.problems) << c.name;
    EXPECT_EQ(check.run().status, c.status) << c.name;
  }
}

TEST(CommandFileCheck, TheInterpreterThatCommandsNeed) {
  Check check;
  // Two command entries, of kinds 1 and 4, but an interpreter that cannot run is one cause: it is
  // reported once, at the first of them, and the message speaks for any command entry.
  check.files.add_file(command_file, "Today,date,1\r\nFiles,ls,4\r\n");
  check.host.env.push_back("COMSPEC=/opt/shell");
  EXPECT_EQ(check.problems(),
            (std::vector<std::string>{
                "LORAMENU.CMD:1:7: error: record 1, field 2 (argument): COMSPEC names "
                "\"/opt/shell\", which cannot be run: RETURN on any command entry fails with "
                "error 5, Illegal function call",
                "1 error"}));
  EXPECT_EQ(check.run().status, 1);
  // The variable stays as it was and only the program appears, so the error came from asking
  // whether the path can be run, not from COMSPEC being set.
  check.host.programs.insert("/opt/shell");
  EXPECT_EQ(check.problems(), (std::vector<std::string>{"no problems"}));

  // Without PATH the shell's own default is searched; an empty entry is
  // the start directory.
  Check no_path;
  no_path.files.add_file(command_file, "Today,date,1\r\nHere,tool,1\r\n");
  // An empty environment has no PATH at all, which is not the same as a PATH with an empty entry.
  // The default finds date but does not include the start directory, so "tool" is missed although
  // "./tool" can be run.
  no_path.host.env.clear();
  no_path.host.programs.insert("./tool");
  EXPECT_EQ(no_path.problems(),
            (std::vector<std::string>{"LORAMENU.CMD:2:6: warning: record 2, field 2 (argument): "
                                      "\"tool\" is neither a shell builtin nor found on PATH",
                                      "1 warning"}));
  // The colon at the end makes a second, empty entry. Now "tool" is found as "./tool", and date is
  // the one missed, because /usr/bin is no longer searched: the reverse of the run before.
  no_path.host.env = {"PATH=/bin:"};
  EXPECT_EQ(no_path.problems(),
            (std::vector<std::string>{"LORAMENU.CMD:1:7: warning: record 1, field 2 (argument): "
                                      "\"date\" is neither a shell builtin nor found on PATH",
                                      "1 warning"}));
}

TEST(CommandFileCheck, AFileThatCannotBeReadAndWhereItIsShown) {
  Check check;
  // Only the report uses this directory, in its heading and its problem lines; the fake still
  // holds the file at the root of C:. The name after it is in the folder's own lower case.
  check.options.directory = "some/dir";
  // The first record is whole and the failure must fall in the second one's 600-character
  // argument. It is reported where that field starts, 2:6, just after the five characters of
  // "Next,", and not at the byte that could not be read.
  check.files.add_file("C:\\loramenu.cmd", "Today,date,1\r\nNext," + std::string(600, 'x'));
  check.files.fail_read("C:\\loramenu.cmd", 57, 512);
  const std::vector<std::string> lines = check.lines();
  EXPECT_EQ(lines[0], "some/dir/loramenu.cmd, as the menu reads it:");
  // Today,date,1 was read before the failure, but slot 0 is replaced all the same, as with a file
  // cut short.
  EXPECT_EQ(lines[1],
            "slot 0  FIX ERROR        kind 9   shows the COMMAND FUNCTION PROBLEM notice");
  EXPECT_EQ(check.problems(),
            (std::vector<std::string>{
                "some/dir/loramenu.cmd:2:6: error: record 2, field 2 (argument): cannot be read, "
                "error 57, Device I/O error: slot 0 reads FIX ERROR",
                "1 error"}));

  // A device is read once, by the load, and its slots shown.
  Check device;
  // The last argument makes the fake's file a device. The slots are filled as from any other file,
  // while the second reading, which finds the problems, is left out and a warning says so.
  device.files.add_file(command_file, "Today,date,1\r\n", true);
  EXPECT_EQ(device.lines()[1], "slot 0  Today            kind 1   runs (4 characters): date");
  EXPECT_EQ(device.problems(),
            (std::vector<std::string>{"LORAMENU.CMD: warning: a device or FIFO, which cannot be "
                                      "read twice: only the slots are shown",
                                      "1 warning"}));
}

// The fake's files with the real service's exact-name open, and one
// directory that can be gone into but not listed.
class UnlistedDirectory final : public FileService {
 public:
  // Keeps a reference to the fake, which must therefore outlive this object; the directory's name
  // is its own.
  UnlistedDirectory(FakeFileService& files, std::string directory)
      : files_(files), directory_(std::move(directory)) {}

  std::vector<std::string> list_directory(const std::string& directory) override {
    // The name is compared exactly, so it has to be given as the check passes it: "DOCS", with no
    // drive. Other directories are listed as usual, and opening a file inside the refused one
    // still works.
    if (directory == directory_) raise_failure(err::permission_denied);
    return files_.list_directory(directory);
  }
  OpenedFile open(const std::string& path) override { return files_.open(path); }
  // Turns one failure, file not found, into an empty result, so the caller can go on to look for
  // the name in the folder's listing.
  std::optional<OpenedFile> open_if_there(const std::string& path) override {
    try {
      return files_.open(path);
    } catch (const Failure& failure) {
      if (failure.number == err::file_not_found) return std::nullopt;
      // Any other failure goes on unchanged; taken for an absent file, it would hide the real
      // error behind a search.
      throw;
    }
  }
  std::size_t read(int handle, std::span<std::uint8_t> into) override {
    return files_.read(handle, into);
  }
  std::size_t peek(int handle, std::span<std::uint8_t> into) override {
    return files_.peek(handle, into);
  }
  void close(int handle) override { files_.close(handle); }

 private:
  FakeFileService& files_;
  std::string directory_;
};

TEST(CommandFileCheck, ADocumentNamedExactlyOpensWhereItsFolderCannotBeListed) {
  FakeFileService fake;
  // The first name is written as the folder has it. The second differs from notes.doc in letter
  // case, so it can be matched only by reading the folder.
  fake.add_file(command_file, "Guide,DOCS\\GUIDE.DOC,2\r\nNotes,DOCS\\NOTES.DOC,2\r\n");
  fake.add_file("C:\\DOCS\\GUIDE.DOC", "text");
  fake.add_file("C:\\DOCS\\notes.doc", "text");
  UnlistedDirectory files(fake, "DOCS");
  const FakeCheckHost host;
  // Called directly, without Check, because Check holds a plain FakeFileService and the check has
  // to see the wrapper here.
  const std::string text = check_command_file(files, host, {"", true}).text;
  // As the menu does: the name written exactly opens; the one that only its
  // DOS form reaches needs the listing, which is refused.
  EXPECT_NE(text.find("slot 0  Guide            kind 2   pages through DOCS/GUIDE.DOC\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("slot 1  Notes            kind 2   fails with error 70, Permission denied\n"),
            std::string::npos)
      << text;
  // Opens and closes pass through the wrapper, so the fake's own count covers them all: no handle
  // may stay open after the name that opened or after the one that failed.
  EXPECT_EQ(fake.open_handles(), 0);
}

TEST(CommandFileCheck, ANameThatOpensAnotherFileThanTheOneItNames) {
  Check check;
  // One record for each way a name can meet near twins: two long names that differ only after the
  // third letter of the extension, a spelling that matches neither of two files, one that matches
  // exactly, and the mixed spelling again inside a folder.
  check.files.add_file(command_file,
                       "Htmx,longname.htmx,2\r\nGuide,Guide.txt,2\r\nNotes,NOTES.TXT,2\r\n"
                       "Deep,docs\\Readme.doc,2\r\n");
  check.files.add_file("C:\\longname.html", "html");
  check.files.add_file("C:\\longname.htmx", "htmx");
  check.files.add_file("C:\\GUIDE.TXT", "upper");
  check.files.add_file("C:\\guide.txt", "lower");
  check.files.add_file("C:\\NOTES.TXT", "upper");
  check.files.add_file("C:\\notes.txt", "lower");
  check.files.add_file("C:\\docs\\README.DOC", "upper");
  check.files.add_file("C:\\docs\\readme.doc", "lower");
  const std::vector<std::string> lines = check.lines();
  EXPECT_EQ(lines[1], "slot 0  Htmx             kind 2   pages through longname.htmx");
  // The slot gives the name of the file that opens, not the name as written, so the choice between
  // the twins can be seen here as well as in the warning.
  EXPECT_EQ(lines[2], "slot 1  Guide            kind 2   pages through GUIDE.TXT");
  // Written as the folder has it: no doubt which file is meant.
  EXPECT_EQ(lines[3], "slot 2  Notes            kind 2   pages through NOTES.TXT");
  // Two warnings for four records: the two names written exactly open the files they name, and the
  // twins beside them are not worth a word.
  EXPECT_EQ(check.problems(),
            (std::vector<std::string>{
                "LORAMENU.CMD:2:7: warning: record 2, field 2 (argument): \"Guide.txt\" opens "
                "GUIDE.TXT, not guide.txt, whose name it is but for letter case: write the name "
                "exactly as the folder has it to open that one",
                "LORAMENU.CMD:4:6: warning: record 4, field 2 (argument): \"docs\\Readme.doc\" "
                "opens docs/README.DOC, not docs/readme.doc, whose name it is but for letter "
                "case: write the name exactly as the folder has it to open that one",
                "2 warnings"}));
}

TEST(CommandFileCheck, ACompressedDocumentIsSaidToBeOne) {
  Check check;
  check.files.add_file(command_file,
                       "News,NEWS.GZ,2\r\nBroken,BROKEN.GZ,2\r\nPlain,PLAIN.TXT,3\r\n");
  check.files.add_file("C:\\news.gz", testing::gzip("news\r\n"));
  // Starts with the two bytes that mark gzip data but holds no valid stream after them. The check
  // must therefore go further than the mark: the slot reports the failure RETURN would meet, not a
  // compressed document.
  check.files.add_file("C:\\broken.gz", "\x1f\x8b not deflate at all");
  // Only the first of the two gzip bytes, so this is ordinary text and must be neither unpacked
  // nor called compressed.
  check.files.add_file("C:\\plain.txt", "\x1f plain");
  const std::vector<std::string> lines = check.lines();
  EXPECT_EQ(lines[1], "slot 0  News             kind 2   pages through news.gz, compressed");
  EXPECT_EQ(lines[2], "slot 1  Broken           kind 2   fails with error 57, Device I/O error");
  EXPECT_EQ(lines[3], "slot 2  Plain            kind 3   pages through plain.txt");
}

}  // namespace
}  // namespace loramenu
