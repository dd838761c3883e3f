// The whole program on the fake host with a command file: the panels, the
// error panel and its restarts, the viewer and the command runner.
#include <gtest/gtest.h>

#include <algorithm>

#include "actions/text_viewer.hpp"
#include "support/fake_host.hpp"

namespace loramenu {
namespace {

using testing::BeepCount;
using testing::FakeHost;
using testing::highlighted_slot;
using testing::rows_colours;
using testing::rows_text;
using testing::run_program;

// Every line gets its CR LF, the last one too, so a file built here never ends in the middle of a
// line.
std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Counts the BEL bytes that reached the terminal. BeepCount counts the beeps asked of the console,
// and the two can differ: the notice for an unrecognised kind asks for three beeps and sends one
// bell.
std::size_t bells(const std::string& bytes) { return std::count(bytes.begin(), bytes.end(), '\a'); }

std::string numbered_lines(int count, int from = 1) {
  std::string text;
  for (int i = from; i < from + count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// Slot names as the menu shows them, rows 10 to 17.
std::string menu_names(const TextScreen& s) {
  // Slot n stands in row 10 + n, so the eight names come out in slot order with a bar after each.
  // Offset 1 and length 15 take columns 2 to 16, the name without the cell before it.
  std::string names;
  for (int r = 10; r <= 17; ++r) {
    std::string row = s.row_text(r).substr(1, 15);
    // Cuts the padding. On a row of blanks only, find_last_not_of gives npos, and npos + 1 wraps
    // to 0, so the whole text is erased and the name is empty.
    row.erase(row.find_last_not_of(' ') + 1);
    names += row + "|";
  }
  return names;
}

// One entry for each road out of the menu: kind 1 runs a command, 2 shows a document, 3 a listing,
// 4 has no argument here, and 5 is a kind the program does not know. The six entries fill slots 0
// to 5; slots 6 and 7 hold the program's own names. No test adds NOSUCH.DOC to the fake files, so
// slot 5 fails to open.
const std::string sample_file =
    crlf_lines({"Manual,MANUAL.DOC,2", "Listing,FILES.LST,3", "Make a file,echo hi > OUT,1",
                "Shell,,4", "Order form,ORDER.FRM,5", "Missing,NOSUCH.DOC,2"});

// No key is queued, so the run stops with the menu waiting and the screen as first drawn.
TEST(ActionsProgram, NamesComeFromTheCommandFile) {
  FakeHost fake;
  fake.command_file(sample_file);
  Program program(fake.host());
  run_program(program);
  EXPECT_EQ(menu_names(program.screen()),
            "Manual|Listing|Make a file|Shell|Order form|Missing|EXIT LORAMENU|ABOUT VANTOLA|");
}

// Nine entries give the file a line for slot 6 as well, of kind 1. Up wraps from slot 0 to 7 and
// then reaches 6, where RETURN must end the program with code 0 and run no command.
TEST(ActionsProgram, ReturnOnSlotSixLeavesEvenWithANameFromTheFile) {
  FakeHost fake;
  std::string eight;
  for (int i = 1; i <= 9; ++i) eight += "Entry " + std::to_string(i) + ",x,1\r\n";
  fake.command_file(eight);
  fake.up().up().enter();
  Program program(fake.host());
  const auto end = run_program(program).end;
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exit_code, 0);
  EXPECT_TRUE(fake.system.runs.empty());
}

// Up from slot 0 wraps to slot 7, the about entry. The first run ends with the panel open; the
// second plays the same keys on a fresh host and adds the RETURN that closes it.
TEST(ActionsProgram, AboutPanelAndBackToSlotZero) {
  FakeHost fake;
  fake.command_file(sample_file);
  fake.up().enter();
  Program program(fake.host());
  BeepCount beeps(program.console());
  run_program(program);  // stops at the panel's prompt
  const TextScreen& s = program.screen();
  EXPECT_EQ(s.row_text(7).substr(22, 30), "  VANTOLA  products include:  ");
  // The colours come as two characters a cell, with a star after those of some cells. Their
  // columns count from 1, while the substr offsets count from 0: offset 22 in the row's text is
  // column 23 here. Columns 23 to 35 are thirteen cells.
  EXPECT_EQ(rows_colours(s, 7, 23, 35), "7EfBfBfBfBeBeBeBeBfBfB7B7B");
  EXPECT_EQ(s.row_text(11).substr(24, 41), "LORAMENU........Shareware Manager System.");
  EXPECT_EQ(rows_colours(s, 11, 25, 26), "fB*fB*");
  EXPECT_EQ(s.row_text(12).substr(40, 15), "(This program.)");
  EXPECT_EQ(s.row_text(14).substr(24, 38), "Specializing in database applications.");
  EXPECT_EQ(rows_colours(s, 21, 23, 25), "7E7EfE*");
  EXPECT_EQ(s.row_text(21).substr(24, 30), " Hit RETURN to continue...    ");
  for (int r = 7; r <= 21; ++r) EXPECT_EQ(rows_colours(s, r, 23, 23), "7E") << r;
  EXPECT_EQ(rows_colours(s, 8, 20, 22), "fBfBfB");
  // Column 78 is the panel's last and column 79 already the background, which fixes the right
  // edge.
  EXPECT_EQ(rows_colours(s, 8, 78, 79), "fB7A");
  EXPECT_GE(beeps.count, 1);

  FakeHost again;
  again.command_file(sample_file);
  again.up().enter().enter();
  Program back(again.host());
  run_program(back);
  EXPECT_EQ(highlighted_slot(back.screen()), 0);
  // Slot 7 is in row 17. It is back in the plain colour 7E, unlike the slot of an unrecognised
  // kind, which keeps fE after its notice.
  EXPECT_EQ(rows_colours(back.screen(), 17, 2, 2), "7E");
  // Columns 20 to 78 are 59 cells of two characters, 118 in all. The replace covers every blank of
  // the string it starts from, so what is expected is 7A written 59 times: the background over the
  // panel's full width.
  EXPECT_EQ(rows_colours(back.screen(), 8, 20, 78), std::string(59 * 2, ' ').replace(0, 118, [] {
    std::string c;
    for (int i = 0; i < 59; ++i) c += "7A";
    return c;
  }()));
}

TEST(ActionsProgram, KeysWithoutAMeaningAreDroppedWhileALineEntryWaits) {
  // Ctrl+Up, Alt+Escape and code 253 are no key the entry reads: each must
  // let the entry sleep again, not wake it over and over with the terminal
  // left unread.
  FakeHost fake;
  // Slot 7 again, for its panel waits in a line entry. The three keys come before the RETURN, so
  // the entry can only end if it goes on reading past them.
  fake.command_file(sample_file);
  fake.up().enter();
  for (const KeyText& key : {extended_key(ext::ctrl_up), extended_key(1), character_key(253)})
    fake.press(key);
  fake.enter();
  Program program(fake.host());
  run_program(program);
  EXPECT_EQ(highlighted_slot(program.screen()), 0) << "the RETURN after them ends the entry";
}

// Four times Down goes from slot 0 to slot 4, whose kind is 5. The first run stops at the notice,
// the second answers it with RETURN and looks at the menu that follows.
TEST(ActionsProgram, UnrecognisedKindNoticeLeavesItsSlotBright) {
  FakeHost fake;
  fake.command_file(sample_file);
  fake.down().down().down().down().enter();  // slot 4, kind 5
  Program program(fake.host());
  BeepCount beeps(program.console());
  run_program(program);
  const TextScreen& s = program.screen();
  EXPECT_EQ(s.row_text(13).substr(29, 35), " * COMMAND FUNCTION PROBLEM.... *  ");
  EXPECT_EQ(rows_colours(s, 13, 30, 30), "fE*");
  EXPECT_EQ(s.row_text(15).substr(29, 35), " Contact VANTOLA for assistance... ");
  EXPECT_EQ(rows_colours(s, 15, 30, 30), "eB");
  EXPECT_EQ(s.row_text(16).substr(29, 36), "         Hit RETURN to continue... *");
  EXPECT_EQ(rows_colours(s, 16, 65, 65), "fA*");
  // Three beeps, one frame: the bell rings once, after the whole notice.
  EXPECT_EQ(beeps.count, 3);
  EXPECT_EQ(bells(fake.terminal.bytes), 1u);
  // The bell is the last byte sent and the notice's final row is already on the terminal, so the
  // sound cannot come before the text it calls attention to.
  EXPECT_EQ(fake.terminal.bytes.back(), '\a');
  EXPECT_EQ(fake.terminal.shown.row_text(16).substr(29, 36),
            "         Hit RETURN to continue... *");

  FakeHost back;
  back.command_file(sample_file);
  back.down().down().down().down().enter().enter();
  Program p(back.host());
  run_program(p);
  EXPECT_EQ(highlighted_slot(p.screen()), 0);
  EXPECT_EQ(rows_colours(p.screen(), 14, 2, 2), "fE");  // slot 4 stays bright
}

// Three times Up goes 0, 7, 6, 5. Opening the missing file fails with 53 at location 5050, and the
// panel shows both numbers. The second run adds a RETURN, which leaves the panel and reloads the
// menu.
TEST(ActionsProgram, ErrorPanelForAMissingViewerFileThenTheReload) {
  FakeHost fake;
  fake.command_file(sample_file);
  fake.up().up().up().enter();  // slot 5: NOSUCH.DOC
  Program program(fake.host());
  BeepCount beeps(program.console());
  run_program(program);
  const TextScreen& s = program.screen();
  EXPECT_EQ(s.row_text(8).substr(24, 9), "* ERROR *");
  EXPECT_EQ(rows_colours(s, 8, 25, 25), "fE*");
  // The two numbers in the console's format: the last cell written is the
  // space after 5050, in column 54.
  EXPECT_EQ(s.row_text(10).substr(24, 31), "VANTOLA ERROR CODE  53 - 5050  ");
  EXPECT_EQ(s.cell(10, 53).code, '0');
  EXPECT_EQ(rows_colours(s, 10, 54, 54), "fE");
  // The viewer draws its title before it opens the file, so the bar is still there above the error
  // panel.
  EXPECT_EQ(s.row_text(6), std::string(documentation_title));
  EXPECT_EQ(rows_text(s, 13, 17).substr(0, 0), "");
  EXPECT_EQ(s.row_text(13).substr(24, 29), "File problem...check files on");
  EXPECT_EQ(s.row_text(14).substr(24, 21), "disk and their paths.");
  EXPECT_EQ(s.row_text(15).substr(24, 27), "Check controller, or space.");
  EXPECT_EQ(s.row_text(17).substr(24, 24), "Check for missing files.");
  EXPECT_EQ(s.row_text(19).substr(24, 26), "Hit RETURN to continue... ");
  EXPECT_EQ(program.state().failure.location, 5050);
  // Two beeps before the prompt, one bell after the panel is drawn whole.
  EXPECT_EQ(beeps.count, 2);
  EXPECT_EQ(bells(fake.terminal.bytes), 1u);
  EXPECT_EQ(fake.terminal.bytes.back(), '\a');
  EXPECT_EQ(fake.terminal.shown.row_text(8).substr(24, 9), "* ERROR *");

  FakeHost after;
  after.command_file(sample_file);
  after.up().up().up().enter().enter();
  Program p(after.host());
  run_program(p);
  const TextScreen& t = p.screen();
  EXPECT_EQ(t.row_text(6), std::string(80, ' '));                 // title bar removed
  EXPECT_EQ(t.row_text(23).substr(0, 18), "     VANTOLA      ");  // footer redrawn
  // After this restart the window ends at row 24. Coming back from a document by a key, or from a
  // command, leaves it ending at row 25.
  EXPECT_EQ(t.window_bottom(), 24);
  EXPECT_FALSE(p.state().viewer_used);
  EXPECT_EQ(menu_names(t),
            "Manual|Listing|Make a file|Shell|Order form|Missing|EXIT LORAMENU|ABOUT VANTOLA|");
  EXPECT_EQ(highlighted_slot(t), 0);
  // With handling over and the error number back at 0, the restarted menu carries nothing of the
  // failure that led to it.
  EXPECT_FALSE(p.state().failure.handling);
  EXPECT_EQ(p.state().failure.error, 0);
}

// The restart after a file error clears the table before it reads the command file again, so slots
// 1 to 5 show a star when the new file has one line. After a command there is no such clearing,
// and the old names stay.
TEST(ActionsProgram, ClearedTableShowsStarsWhereTheReloadDoesNotReach) {
  FakeHost fake;
  fake.command_file(sample_file);
  fake.up().up().up().enter();
  // This step comes after the RETURN that opens the missing document, so the command file changes
  // while the error panel waits. The RETURN it feeds then lets the restart read the new one.
  fake.then([&] {
    fake.command_file(crlf_lines({"Only one,x,1"}));
    fake.keyboard.arrows.keys_read({character_key('\r')});
  });
  Program program(fake.host());
  run_program(program);
  EXPECT_EQ(menu_names(program.screen()), "Only one|*|*|*|*|*|EXIT LORAMENU|ABOUT VANTOLA|");
}

// The keys open slot 0 and fail with 53, leave that panel, then open slot 1 and fail with 52. Both
// failures have location 5050, so the text is chosen by the error number, not by the place.
TEST(ActionsProgram, AnEmptyViewerArgumentGivesTheOtherSetAfterTheFileSet) {
  FakeHost fake;
  fake.command_file(crlf_lines({"Missing,NOSUCH.DOC,2", "Empty,,2"}));
  fake.enter().enter().down().enter();
  Program program(fake.host());
  run_program(program);
  const TextScreen& s = program.screen();
  EXPECT_EQ(s.row_text(10).substr(24, 30), "VANTOLA ERROR CODE  52 - 5050 ");
  EXPECT_EQ(s.row_text(13).substr(24, 29), "CALL VANTOLA FOR ASSISTANCE  ");
  // Error 52 has one line of advice. Rows 14 and 17, where 53 has text, must be blank: nothing of
  // the earlier panel may show through.
  EXPECT_EQ(s.row_text(14).substr(24, 22), std::string(22, ' '));
  EXPECT_EQ(s.row_text(17).substr(24, 24), std::string(24, ' '));
}

// Slot 2 is the command entry. A start that fails is shown as error 5 at location 4030, with its
// own advice about the interpreter. The second run makes the start fail for lack of memory instead
// and follows the RETURN into the restart.
TEST(ActionsProgram, ACommandThatCannotStartGivesTheFullRestart) {
  FakeHost fake;
  fake.command_file(sample_file);
  fake.system.result = StartResult::Failed;
  fake.down().down().enter();
  Program program(fake.host());
  run_program(program);
  const TextScreen& s = program.screen();
  EXPECT_EQ(s.row_text(10).substr(24, 29), "VANTOLA ERROR CODE  5 - 4030 ");
  EXPECT_EQ(s.row_text(13).substr(24, 34), "File problem...COMMAND.COM must be");
  EXPECT_EQ(s.row_text(14).substr(24, 35), "in same directory as LORAMENU. Copy");
  EXPECT_EQ(s.row_text(15).substr(24, 22), "from MS/DOS directory.");
  EXPECT_EQ(s.row_text(17).substr(24, 39), "EXAMPLE: A>COPY C:\\MSDOS\\COMMAND.COM A:");

  FakeHost after;
  after.command_file(sample_file);
  after.system.result = StartResult::NoMemory;
  after.down().down().enter().enter();
  Program p(after.host());
  run_program(p);
  // The full restart cleared the screen and rebuilt it all.
  EXPECT_EQ(p.screen().row_text(13).substr(24, 20), std::string(20, ' '));
  EXPECT_EQ(p.screen().row_text(2).substr(66, 9), "Shareware");
  EXPECT_EQ(highlighted_slot(p.screen()), 0);
  // The location outlives the restart, so the state still tells where the last failure happened.
  EXPECT_EQ(p.state().failure.location, 4030);
}

// Each case pairs an environment and an argument with the exact argument vector to be run. The
// interpreter is the first variable named COMSPEC in capitals, or /bin/sh: comspec and COMSPECX do
// not count, and a value with a blank stays one word. An empty argument starts the interpreter
// alone. An argument that begins with - or + gets a -- before it, while one with a blank first, or
// with a dash further on, does not need it.
TEST(ActionsProgram, CommandLinesGoToTheInterpreterUnchanged) {
  struct Case {
    std::vector<std::string> env;
    std::string argument;
    std::vector<std::string> argv;
  } cases[] = {
      {{}, "echo hi > OUT", {"/bin/sh", "-c", "echo hi > OUT"}},
      {{"PATH=/bin", "COMSPEC=/opt/my shell"}, "  'q' | x ", {"/opt/my shell", "-c", "  'q' | x "}},
      {{"comspec=/low", "COMSPEC=/up", "COMSPEC=/second"}, "x", {"/up", "-c", "x"}},
      {{"COMSPECX=/no"}, "x", {"/bin/sh", "-c", "x"}},
      {{}, "", {"/bin/sh"}},
      {{}, std::string(124, 'a'), {"/bin/sh", "-c", std::string(124, 'a')}},
      // Texts that look like options are ended off from them.
      {{}, "-x; touch RAN", {"/bin/sh", "-c", "--", "-x; touch RAN"}},
      {{"COMSPEC=/bin/bash"}, "+o posix", {"/bin/bash", "-c", "--", "+o posix"}},
      {{}, " -x", {"/bin/sh", "-c", " -x"}},
      {{}, "x -- -y", {"/bin/sh", "-c", "x -- -y"}},
  };
  for (const Case& c : cases) {
    FakeHost fake;
    // In quotes the argument reaches the program with its blanks at both ends, which the case
    // beginning with two blanks relies on.
    fake.command_file("Run,\"" + c.argument + "\",1\r\n");
    fake.system.env = c.env;
    fake.enter();
    Program program(fake.host());
    run_program(program);
    // Stops the test when nothing was run, since the next line reads the first run.
    ASSERT_EQ(fake.system.runs.size(), 1u) << c.argument;
    EXPECT_EQ(fake.system.runs[0], c.argv);
  }
}

// 124 characters still run, as the cases above show; 125 are refused before anything starts, and
// the refusal looks like a command that could not start, 5 at 4030.
TEST(ActionsProgram, ATooLongCommandLineRunsNothing) {
  FakeHost fake;
  fake.command_file("Run," + std::string(125, 'a') + ",4\r\n");
  fake.enter();
  Program program(fake.host());
  run_program(program);
  EXPECT_TRUE(fake.system.runs.empty());
  EXPECT_EQ(program.screen().row_text(10).substr(24, 29), "VANTOLA ERROR CODE  5 - 4030 ");
}

TEST(ActionsProgram, AfterACommandTheDisplayIsRebuiltFromTheReloadedFile) {
  FakeHost fake;
  fake.command_file(sample_file);
  // Replaces the file while the command runs, as a command that edits it would. The new name can
  // only show if the program reads the file again afterwards.
  fake.system.while_running = [&] { fake.command_file(crlf_lines({"New entry,x,1"})); };
  fake.down().down().enter();
  Program program(fake.host());
  run_program(program);
  const TextScreen& s = program.screen();
  // The reload rewrites only what it reaches: the old second to sixth stay.
  EXPECT_EQ(menu_names(s),
            "New entry|Listing|Make a file|Shell|Order form|Missing|EXIT LORAMENU|ABOUT VANTOLA|");
  EXPECT_EQ(highlighted_slot(s), 0);
  EXPECT_EQ(s.row_text(2).substr(66, 9), "Shareware");
  EXPECT_EQ(s.window_bottom(), 25);
}

// Runs the program on a command file with one entry and a document behind it. Call view once in a
// test: it queues its keys on the shared fake, and the screen it returns belongs to the program,
// which a second call would replace. Tests that need another run make their own host.
class Viewer : public ::testing::Test {
 protected:
  // Opens the document entry, then presses these keys one at a time.
  const TextScreen& view(const std::string& contents, const std::string& keys,
                         const std::string& kind = "2") {
    fake.command_file("Doc,DOC.TXT," + kind + "\r\n");
    // The entry gives the bare name; the fake holds the file under the full path that name leads
    // to.
    fake.files.add_file("C:\\DOC.TXT", contents);
    fake.enter();
    for (char k : keys) fake.press(character_key(static_cast<std::uint8_t>(k)));
    program = std::make_unique<Program>(fake.host());
    end = run_program(*program).end;
    return program->screen();
  }
  // Declared before the program, so it is destroyed after it: the program works on this fake's
  // host for as long as it lives.
  FakeHost fake;
  std::unique_ptr<Program> program;
  std::optional<ProgramEnd> end;
};

// Rows 7 to 22 hold the sixteen lines of a page, between the title in row 6 and the prompt in row
// 23.
TEST_F(Viewer, SixteenLinesAPageUnderTheTitleWithThePrompt) {
  const TextScreen& s = view(numbered_lines(40), "");
  EXPECT_EQ(s.row_text(6), std::string(documentation_title));
  EXPECT_EQ(rows_colours(s, 6, 1, 1), "fE");
  EXPECT_EQ(rows_text(s, 7, 9), "line 1\nline 2\nline 3\n");
  EXPECT_EQ(rows_text(s, 22, 22), "line 16\n");
  EXPECT_EQ(s.row_text(23).substr(0, 35), " Hit C to continue... Q to quit... ");
  EXPECT_EQ(rows_colours(s, 23, 1, 1), "fE*");
  EXPECT_EQ(s.cursor_row(), 23);
  EXPECT_EQ(s.cursor_col(), 42);
  EXPECT_EQ(rows_colours(s, 1, 1, 1), "7B");  // the banner stays
  EXPECT_EQ(s.row_text(2).substr(66, 9), "Shareware");
  EXPECT_TRUE(program->state().viewer_used);
}

TEST_F(Viewer, AnyKeyButQTurnsThePage) {
  const TextScreen& s = view(numbered_lines(40), "cx");
  EXPECT_EQ(rows_text(s, 7, 7), "line 33\n");
  EXPECT_EQ(rows_text(s, 14, 15), "line 40\n\n");
  EXPECT_EQ(s.row_text(23).substr(0, 35), " Hit C to continue... Q to quit... ");
}

TEST_F(Viewer, QReturnsToTheRebuiltMenu) {
  const TextScreen& s = view(numbered_lines(40), "q");
  EXPECT_EQ(s.row_text(6), std::string(80, ' '));
  EXPECT_EQ(s.row_text(10).substr(0, 4), " Doc");
  EXPECT_EQ(highlighted_slot(s), 0);
  EXPECT_EQ(s.row_text(23).substr(0, 18), "     VANTOLA      ");
  EXPECT_EQ(s.window_bottom(), 25);
}

TEST_F(Viewer, ExactlySixteenLinesThenAnEmptyPage) {
  const TextScreen& first = view(numbered_lines(16), "C");
  EXPECT_EQ(rows_text(first, 7, 22), std::string(16, '\n'));
  EXPECT_EQ(first.row_text(23).substr(0, 6), " Hit C");
}

TEST_F(Viewer, SeventeenLinesGiveASecondPageOfOne) {
  const TextScreen& s = view(numbered_lines(17), "C");
  EXPECT_EQ(rows_text(s, 7, 8), "line 17\n\n");
}

TEST_F(Viewer, AnEmptyFileShowsABlankPageAndAnyKeyReturns) {
  const TextScreen& s = view("", "");
  EXPECT_EQ(rows_text(s, 7, 22), std::string(16, '\n'));
  EXPECT_EQ(s.row_text(23).substr(0, 6), " Hit C");
  // Any key at the end, not only Q, goes back to the rebuilt menu.
  FakeHost again;
  again.command_file("Doc,DOC.TXT,2\r\n");
  again.files.add_file("C:\\DOC.TXT", "");
  again.enter().press(character_key('x'));
  Program after(again.host());
  run_program(after);
  EXPECT_EQ(after.screen().row_text(6), std::string(80, ' '));
  EXPECT_EQ(highlighted_slot(after.screen()), 0);
  EXPECT_EQ(after.screen().window_bottom(), 25);
}

// The same lines with a bare LF at the end of each, made by taking every CR out.
std::string lf_lines(int count) {
  std::string text = numbered_lines(count);
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

TEST_F(Viewer, LinuxTextPagesSixteenLinesAtATime) {
  const TextScreen& s = view(lf_lines(40), "");
  std::string expected;
  for (int i = 1; i <= 16; ++i) expected += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(rows_text(s, 7, 22), expected);
  EXPECT_EQ(s.row_text(23).substr(0, 6), " Hit C");
}

TEST_F(Viewer, LinuxTextTurnsItsPagesAsDosTextDoes) {
  const TextScreen& s = view(lf_lines(40), "cx");
  EXPECT_EQ(rows_text(s, 7, 15),
            "line 33\nline 34\nline 35\nline 36\nline 37\nline 38\nline 39\nline 40\n\n");
}

// The first row of a document's first page, as codes: a document whose
// first 64 KiB are UTF-8 is shown through the PC's cells.
TEST(ActionsProgram, Utf8DocumentsAreShownThroughThePcCells) {
  const std::string e_acute = "\xc3\xa9", double_bar = "\xe2\x95\x90", euro = "\xe2\x82\xac";
  // Fifteen bytes, for which the cases below allow when they count. Code page 437 has é at 0x82
  // and the double bar at 0xCD but no euro sign, and the expected rows have 0xFE in its place.
  const std::string line = "Caf" + e_acute + " " + double_bar + " " + euro + "\r\n";
  // Longer than 64 KiB, so a byte after it lies past the part that decides; its first 60 KiB with
  // the line before them stay inside. For the cut character the filler is 65536 - 15 - 1 = 65520
  // bytes, which puts the first byte of é at offset 65535 and the second just past the mark.
  const std::string filler(70 * 1024, 'a');
  struct Case {
    const char* name;
    std::string contents;
    // What row 7 shows without its trailing blanks. A document not taken for UTF-8 shows each of
    // its bytes as a cell of its own, so é becomes two cells.
    std::string first_row;
  } cases[] = {
      {"UTF-8", line, "Caf\x82 \xcd \xfe"},
      {"a byte order mark first", "\xef\xbb\xbf" + line, "Caf\x82 \xcd \xfe"},
      // Only the first 64 KiB decide, as far as the data goes.
      {"a stray byte in the first 64 KiB", line + filler.substr(0, 60 * 1024) + "\xe9",
       "Caf\xc3\xa9 \xe2\x95\x90 \xe2\x82\xac"},
      {"a stray byte after them", line + filler + "\xe9", "Caf\x82 \xcd \xfe"},
      {"a stray byte after the end of the data", line + "\x1a\xe9", "Caf\x82 \xcd \xfe"},
      {"a character cut by the 64 KiB mark",
       line + filler.substr(0, 64 * 1024 - line.size() - 1) + e_acute, "Caf\x82 \xcd \xfe"},
      {"a character cut by the end of the file", line + "\xc3",
       "Caf\xc3\xa9 \xe2\x95\x90 \xe2\x82\xac"},
      // Code page 437 box drawing is never taken for UTF-8.
      {"code page 437", "\xc9\xcd\xcd\xbb \x82t\x82\r\n", "\xc9\xcd\xcd\xbb \x82t\x82"},
  };
  for (const Case& c : cases) {
    FakeHost fake;
    fake.command_file("Doc,DOC.TXT,2\r\n");
    fake.files.add_file("C:\\DOC.TXT", c.contents);
    fake.enter();
    Program program(fake.host());
    run_program(program);
    std::string row = program.screen().row_text(7);
    row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, c.first_row) << c.name;
  }
}

// 200 characters fill two rows of 80 and 40 cells of a third. The next line follows directly in
// row 10, and kind 3 has the listing's title where kind 2 has the documentation's.
TEST_F(Viewer, LongLinesWrapAndListingsHaveTheirTitle) {
  const TextScreen& s = view(std::string(200, 'w') + "\r\nnext\r\n", "", "3");
  EXPECT_EQ(s.row_text(6), std::string(listing_title));
  EXPECT_EQ(s.row_text(7), std::string(80, 'w'));
  EXPECT_EQ(s.row_text(8), std::string(80, 'w'));
  EXPECT_EQ(rows_text(s, 9, 10), std::string(40, 'w') + "\nnext\n");
}

// A terminal that is not UTF-8: every screen, a document of every byte, the
// break and the fatal report reach it in bytes below 0x80 only.
TEST(ActionsProgram, SevenBitOutputOnEveryRoadToTheWaysOut) {
  std::string every_byte;
  // Code 26 is left out because it ends a text: the bytes after it would never be shown.
  for (int code = 0; code < 256; ++code)
    if (code != 26) every_byte += static_cast<char>(code);
  for (const bool fatal : {false, true}) {
    SCOPED_TRACE(fatal ? "the fatal report" : "a break");
    FakeHost fake;
    fake.system.console = !fatal;  // "Hit any key to return to system" after the break
    fake.command_file("Doc,DOC.TXT,2\r\n");
    fake.files.add_file("C:\\DOC.TXT", every_byte + "\r\n" + every_byte);
    // Keys from the terminal, or from redirected input for the fatal report:
    // there the about panel's prompt meets the end of input, then the error
    // panel's does.
    fake.keyboard.keys.set_redirected(fatal);
    const auto key = [&fake, fatal](char k) {
      if (fatal)
        fake.then([&fake, k] { fake.keyboard.keys.input_byte(static_cast<std::uint8_t>(k)); });
      else
        fake.press(character_key(static_cast<std::uint8_t>(k)));
    };
    // The RETURN opens the document, so every byte code but 26 is drawn. Up and the RETURN at the
    // end open the about panel in slot 7, and the way out is taken from there.
    key('\r');
    key('c');
    key('q');
    fake.up();
    key('\r');
    if (fatal)
      fake.then([&fake] { fake.keyboard.keys.input_ended(); });
    else
      fake.then([&fake] { fake.keyboard.news.break_pressed(); }).press(character_key('x'));
    Program program(fake.host());
    // Set before the run, so that the first screen is already drawn in seven bits.
    program.console().set_encoding(GlyphEncoding::SevenBit);
    const auto end = run_program(program).end;
    ASSERT_TRUE(end);
    // The terminal's bytes and the system's output together, so the final message is checked
    // whichever of the two carries it.
    const std::string all = fake.terminal.bytes + fake.system.out;
    EXPECT_NE(all.find(fatal ? "Input past end of file" : "*Break*"), std::string::npos);
    // ESC ( 0 chooses the terminal's line drawing set, in which frames are sent as plain ASCII
    // letters.
    EXPECT_NE(all.find("\x1b(0"), std::string::npos) << "the document's lines";
    // The cast matters where char is signed: a byte of 0x80 or more would be negative there and
    // pass the comparison.
    for (std::size_t i = 0; i < all.size(); ++i)
      ASSERT_LT(static_cast<unsigned char>(all[i]), 0x80) << "byte " << i;
    // The line drawing set must be switched off at the end, or the text printed after the program
    // would come out as frames.
    EXPECT_FALSE(fake.terminal.shown.graphics_chosen());
  }
}

// The document holds a sequence that clears the screen and one that sets the clipboard. The screen
// must keep their bytes as ordinary cells, and the terminal must be sent a glyph for each ESC, not
// the ESC itself.
TEST_F(Viewer, ControlBytesAreShownAsGlyphsAndNeverSent) {
  const TextScreen& s = view("a\x1b[2Jb\x1b]52;c;SGk=\x07z\r\n", "");
  EXPECT_EQ(s.row_text(7).substr(0, 7), "a\x1b[2Jb\x1b");
  // The message after the check is built only when the check fails, so the first violation is read
  // only if there is one.
  EXPECT_TRUE(fake.terminal.shown.violations().empty()) << fake.terminal.shown.violations()[0];
  // The terminal's row is UTF-8: one byte for the a and three for the left arrow, the glyph of
  // code 27, make the four compared.
  EXPECT_EQ(fake.terminal.shown.row_text(7).substr(0, 4), "a\u2190");
}

}  // namespace
}  // namespace loramenu
