// The whole program on the fake host: start, the menu and its keys, and the
// ways out.
#include <gtest/gtest.h>

#include "errors/location_codes.hpp"
#include "host/real_file_service.hpp"
#include "support/fake_host.hpp"

namespace loramenu {
namespace {

using testing::FakeHost;
using testing::highlighted_slot;
using testing::rows_colours;
using testing::rows_text;
using testing::run_program;

constexpr const char* missing_file_menu =
    "    COMMANDS\n"
    "\n"
    " FIX ERROR\n"
    " *\n"
    " *\n"
    " *\n"
    " *\n"
    " *\n"
    " EXIT LORAMENU\n"
    " ABOUT VANTOLA\n"
    "\n"
    "   Use  ^ v  to\n"
    "  select command;\n"
    "  RETURN  to run.\n";

// The colours of a slot's row, columns 1 to 18: the red box (the name
// bright when highlighted), the column left undrawn, and the blue shadow.
std::string slot_row(std::size_t bright_length = 0) {
  std::string colours = "7E";
  for (std::size_t i = 0; i < 15; ++i) colours += i < bright_length ? "fE" : "7E";
  return colours + "7A7B";
}

TEST(MenuProgram, StartWithoutCommandFileShowsTheFallbackTable) {
  FakeHost fake;
  Program program(fake.host());
  EXPECT_FALSE(run_program(program).end);
  const TextScreen& s = program.screen();
  EXPECT_EQ(rows_text(s, 8, 21), missing_file_menu);
  EXPECT_EQ(program.state().table[0], (CommandEntry{"FIX ERROR", "", "9"}));
  EXPECT_EQ(program.state().table[6], (CommandEntry{"EXIT LORAMENU", "", "9"}));
  EXPECT_EQ(program.state().table[7], (CommandEntry{"ABOUT VANTOLA", "VANTOLA.DAT", "7"}));
  EXPECT_EQ(highlighted_slot(s), 0);
  EXPECT_EQ(rows_colours(s, 10, 1, 18), slot_row(9));
  EXPECT_EQ(rows_colours(s, 11, 1, 18), slot_row());
  EXPECT_EQ(rows_colours(s, 8, 15, 18), "fEfE7A7B");
  EXPECT_EQ(rows_colours(s, 9, 17, 18), "7A7B");
  EXPECT_EQ(rows_colours(s, 18, 17, 18), "7A7B");
  EXPECT_EQ(rows_colours(s, 19, 8, 12), "7BfB*fB*fB*7B");
  EXPECT_EQ(rows_colours(s, 21, 2, 9), "7BfB*fB*fB*fB*fB*fB*7B");
  // What the terminal shows is what the model holds.
  EXPECT_EQ(fake.terminal.shown.row_text(10).substr(0, 10), " FIX ERROR");
  EXPECT_TRUE(fake.terminal.shown.violations().empty());
}

TEST(MenuProgram, StartOnTheSampleCollection) {
  FakeHost fake;
  host::RealFileService collection(LORAMENU_SOURCE_DIR "/examples/collection");
  Program program(
      Host{fake.terminal, fake.keyboard, collection, fake.system, fake.system, fake.system});
  run_program(program);
  EXPECT_EQ(rows_text(program.screen(), 10, 17),
            " Read the manual\n List the files\n Today\n Browse folder\n Order form\n *\n"
            " EXIT LORAMENU\n ABOUT VANTOLA\n");
  EXPECT_EQ(program.state().table[2].argument, "date \"+%A %d %B %Y\"; sleep 2");
  EXPECT_EQ(program.state().table[3].kind, "4");
  EXPECT_EQ(program.state().table[4].kind, "5");
}

TEST(MenuProgram, ArrowsMoveTheHighlightWithWrapAround) {
  struct Case {
    const char* keys;  // u and d
    int slot;
  } cases[] = {{"d", 1}, {"u", 7}, {"uud", 7}, {"ud", 0}, {"dddddddd", 0}, {"uuuuuuuuu", 7}};
  for (const Case& c : cases) {
    FakeHost fake;
    for (const char* k = c.keys; *k; ++k) (*k == 'u' ? fake.up() : fake.down());
    Program program(fake.host());
    run_program(program);
    EXPECT_EQ(highlighted_slot(program.screen()), c.slot) << c.keys;
    EXPECT_EQ(program.menu().slot, c.slot) << c.keys;
  }
}

TEST(MenuProgram, ArrowsBundledInOneReadMoveOnceEach) {
  const KeyText down = extended_key(ext::down), up = extended_key(ext::up);
  const KeyText enter = character_key('\r');
  struct Case {
    std::vector<KeyText> read;
    int slot;         // highlighted in the end, when nothing ran
    const char* ran;  // the command RETURN ran
  } cases[] = {
      {{down, down, down, down}, 4, ""},
      {{up, up, down}, 7, ""},
      {{down, down, enter}, 0, "run 2"},
      {{enter, down}, 0, "run 0"},
  };
  for (const Case& c : cases) {
    FakeHost fake;
    fake.command_file("Zero,run 0,1\r\nOne,run 1,1\r\nTwo,run 2,1\r\n");
    fake.then([&] { fake.keyboard.arrows.keys_read(c.read); });
    Program program(fake.host());
    run_program(program);
    EXPECT_EQ(highlighted_slot(program.screen()), c.slot) << c.ran;
    if (*c.ran == '\0') {
      EXPECT_TRUE(fake.system.runs.empty());
    } else {
      ASSERT_EQ(fake.system.runs.size(), 1u) << c.ran;
      EXPECT_EQ(fake.system.runs[0].back(), c.ran);
    }
  }
}

TEST(MenuProgram, ManyArrowPressesNeverNest) {
  // Each delivery abandons the slot state it interrupts: a hundred thousand
  // of them in a row must not grow the stack.
  FakeHost fake;
  constexpr int presses = 100001;
  int left = presses;
  std::function<void()> press_down = [&] {
    fake.keyboard.arrows.keys_read({extended_key(ext::down)});
    if (--left > 0) fake.then(press_down);
  };
  fake.then(press_down);
  Program program(fake.host());
  run_program(program);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(program.menu().slot, presses % 8);
  EXPECT_EQ(highlighted_slot(program.screen()), presses % 8);
}

TEST(MenuProgram, OnlyTheThreeRowsAroundTheHighlightAreRewritten) {
  FakeHost fake;
  fake.up();
  Program program(fake.host());
  run_program(program);
  const TextScreen& s = program.screen();
  EXPECT_EQ(rows_colours(s, 17, 1, 18), slot_row(13));  // slot 7, now highlighted
  EXPECT_EQ(rows_colours(s, 10, 1, 18), slot_row());
  EXPECT_EQ(rows_colours(s, 16, 1, 18), slot_row());
}

TEST(MenuProgram, KeysOtherThanReturnDoNothing) {
  FakeHost fake;
  fake.type("abc q\x1b\t")
      .press(extended_key(ext::f1))
      .press(extended_key(ext::left))
      .press(extended_key(ext::page_down));
  Program program(fake.host());
  EXPECT_FALSE(run_program(program).end);
  EXPECT_EQ(highlighted_slot(program.screen()), 0);
  EXPECT_EQ(rows_text(program.screen(), 8, 21), missing_file_menu);
}

TEST(MenuProgram, ReturnOnTheExitSlotLeavesThroughTheExitScreen) {
  FakeHost fake;
  fake.up().up().enter();
  Program program(fake.host());
  const auto end = run_program(program).end;
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exit_code, 0);
  EXPECT_TRUE(end->cursor_at_console);
  const TextScreen& s = program.screen();
  EXPECT_EQ(rows_text(s, 1, 3),
            " VANTOLA Shareware Thank you for using LORAMENU. Please register your copy.\n\n\n");
  EXPECT_EQ(rows_colours(s, 1, 8, 12), "fBfBeBeBeB");
  EXPECT_EQ(rows_colours(s, 1, 19, 21), "eB7B7B");
  EXPECT_EQ(rows_colours(s, 1, 78, 80), "7B7A7A");
  EXPECT_EQ(rows_text(s, 2, 25), std::string(24, '\n'));
  EXPECT_EQ(s.cursor_row(), 2);
  EXPECT_EQ(s.cursor_col(), 1);
}

TEST(MenuProgram, TheFunctionKeyLineIsNotLeftBehind) {
  FakeHost fake;
  // Ctrl+T at the about panel's prompt switches the line on; it stays
  // through the exit screen's clear and goes when the program ends.
  fake.up().enter().type("\x14\r").up().up().enter();
  Program program(fake.host());
  const auto end = run_program(program).end;
  ASSERT_TRUE(end);
  program.console().finish(end->cursor_at_console);
  EXPECT_FALSE(program.screen().function_key_line());
  EXPECT_EQ(program.screen().row_text(25), std::string(80, ' '));
  EXPECT_EQ(fake.terminal.shown.row_text(25), std::string(80, ' '));
  EXPECT_EQ(fake.terminal.shown.row_text(1).substr(0, 9), " VANTOLA ");
}

TEST(MenuProgram, AReturnTypedAheadActsAtTheFirstPoll) {
  FakeHost fake;
  // At the about panel's prompt two RETURNs arrive at once: the first ends
  // the prompt, the second picks slot 0 ("FIX ERROR") straight away.
  fake.up().enter().type("\r\r");
  Program program(fake.host());
  run_program(program);
  EXPECT_EQ(program.screen().row_text(13).substr(29, 35), " * COMMAND FUNCTION PROBLEM.... *  ");
}

TEST(MenuProgram, ABreakAtTheMenuEndsTheProgramAtTheNextPrompt) {
  for (const bool console : {false, true}) {
    FakeHost fake;
    fake.system.console = console;
    fake.then([&] { fake.keyboard.news.break_pressed(); }).up().enter();
    if (console) fake.press(character_key('x'));
    Program program(fake.host());
    const auto end = run_program(program).end;
    ASSERT_TRUE(end) << console;
    EXPECT_EQ(end->exit_code, 0);
    EXPECT_FALSE(end->cursor_at_console);
    const std::string& bytes = fake.terminal.bytes;
    const auto brk = bytes.find("*Break*");
    ASSERT_NE(brk, std::string::npos);
    // The about panel was drawn before the break was acted on.
    EXPECT_NE(bytes.rfind("products include:", brk), std::string::npos);
    EXPECT_EQ(bytes.find("Hit any key to return to system") != std::string::npos, console);
    EXPECT_EQ(fake.system.pauses, console ? 1 : 0);
  }
}

TEST(MenuProgram, CtrlCAtAPromptIsABreak) {
  FakeHost fake;
  fake.up().enter().type("ab\x03");
  Program program(fake.host());
  const auto end = run_program(program).end;
  ASSERT_TRUE(end);
  EXPECT_NE(fake.terminal.bytes.find("*Break*"), std::string::npos);
}

TEST(MenuProgram, TheEndOfRedirectedInputEndsTheProgramQuietly) {
  FakeHost fake;
  fake.keyboard.keys.set_redirected(true);
  fake.then([&] {
    fake.keyboard.keys.input_byte('x');
    fake.keyboard.keys.input_ended();
  });
  Program program(fake.host());
  const auto end = run_program(program).end;
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exit_code, 0);
  EXPECT_EQ(fake.system.out, "");
}

TEST(MenuProgram, RedirectedInputEndingAtPromptsGivesTheErrorPanelThenTheFatalReport) {
  FakeHost fake;
  fake.keyboard.keys.set_redirected(true);
  // The arrow still comes from the terminal; RETURN and the end from input.
  fake.up().then([&] {
    fake.keyboard.keys.input_byte('\r');
    fake.keyboard.keys.input_ended();
  });
  Program program(fake.host());
  const auto end = run_program(program).end;
  ASSERT_TRUE(end);
  // A failure told as a failure.
  EXPECT_EQ(end->exit_code, 1);
  // The about panel's prompt failed; the error panel showed it; its own
  // prompt then failed, which no handler may take.
  const TextScreen& s = program.screen();
  EXPECT_EQ(s.row_text(10).substr(24, 31), "VANTOLA ERROR CODE  62 - 6090  ");
  EXPECT_EQ(s.row_text(13).substr(24, 27), "CALL VANTOLA FOR ASSISTANCE");
  EXPECT_EQ(fake.system.out,
            "\r\nInput past end of file in line 7070 of module LORAMENU at address " +
                loc::address_of(7070) + "\r\n");
}

}  // namespace
}  // namespace loramenu
