// The whole program on the fake host with a printer that keeps its jobs:
// the pause key, the printer echo's switch, the jobs' texts, and a printer
// that fails.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/fake_host.hpp"
#include "support/fake_printer.hpp"

namespace loramenu {
namespace {

using testing::FakeHost;
using testing::FakePrinter;
using testing::highlighted_slot;
using testing::rows_text;
using testing::run_program;

const KeyText pause_key = character_key(19);   // Ctrl+S
const KeyText switch_key = character_key(16);  // Ctrl+P

// A fake host whose program has a printer.
struct Printing {
  FakeHost fake;
  FakePrinter printer;
  Host host() {
    Host h = fake.host();
    h.printer = &printer;
    return h;
  }
};

// One row as the model holds it, trailing spaces dropped.
std::string row(const TextScreen& s, int r) {
  std::string text = rows_text(s, r, r);
  text.pop_back();
  return text;
}

std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST(PrinterProgram, ThePauseHoldsTheMenuUntilTheNextKeyWhichItSwallows) {
  Printing p;
  p.fake.command_file("Manual,MANUAL.DOC,2\r\nListing,FILES.LST,3\r\nThird,x,1\r\n");
  p.fake.files.add_file("C:\\MANUAL.DOC", "text\r\n");
  Program program(p.host());
  const TextScreen& s = program.screen();
  // Two arrows pressed during the pause latch as one and wait for its end;
  // RETURN ends it and goes no further: the manual is not opened.
  p.fake.press(pause_key).down().down().then([&] { EXPECT_EQ(highlighted_slot(s), 0); });
  p.fake.press(character_key('\r')).then([&] {
    EXPECT_EQ(highlighted_slot(s), 1);
    EXPECT_EQ(row(s, 6), "");
  });
  p.fake.enter();
  run_program(program);
  // The RETURN after it is a key again.
  EXPECT_NE(row(s, 6).find("LISTING OF FILES"), std::string::npos);
}

TEST(PrinterProgram, InALineEntryThePauseComesAtOnceAndItsEndIsSwallowed) {
  Printing p;
  p.fake.command_file("One,x,1\r\n");
  // The about panel's prompt: the key that ends the pause is not typed.
  p.fake.up().enter().press(pause_key).type("a").type("b");
  Program program(p.host());
  run_program(program);
  EXPECT_EQ(program.screen().row_text(21).substr(54, 2), "b ");
}

TEST(PrinterProgram, CtrlPInALineEntryBeepsAndSwitchesTheEchoAtOnce) {
  Printing p;
  p.fake.command_file("One,x,1\r\n");
  Program program(p.host());
  std::size_t bells_before = 0;
  const auto bells = [&p] { return std::count(p.fake.terminal.bytes.begin(), p.fake.terminal.bytes.end(), '\a'); };
  p.fake.up().enter().then([&] { bells_before = bells(); });
  p.fake.press(switch_key).then([&] {
    EXPECT_EQ(bells(), bells_before + 1);
    EXPECT_TRUE(program.echo().on());
  });
  p.fake.type("ok").enter();
  run_program(program);
  ASSERT_EQ(p.printer.jobs.size(), 1u);
  // The typed line as it ends, Ctrl+P not in it, then the panel erased.
  const std::string job = p.printer.last();
  EXPECT_EQ(job.substr(0, 57), spaces(54) + "ok\n");
  EXPECT_EQ(job.substr(57, 15), std::string(15, '\n'));
}

TEST(PrinterProgram, AtTheViewersPromptCtrlPIsSkippedAndSwitchesAtTheNextStep) {
  Printing p;
  std::string manual;
  for (int i = 1; i <= 20; ++i) manual += "line " + std::to_string(i) + "\r\n";
  p.fake.command_file("Manual,MANUAL.DOC,2\r\n");
  p.fake.files.add_file("C:\\MANUAL.DOC", manual);
  Program program(p.host());
  p.fake.enter().press(switch_key).then([&] {
    // Still the first page: the switch is no key to the prompt.
    EXPECT_EQ(row(program.screen(), 7), "line 1");
    EXPECT_TRUE(p.printer.jobs.empty());
  });
  p.fake.type("c");
  run_program(program);
  EXPECT_EQ(row(program.screen(), 7), "line 17");
  ASSERT_EQ(p.printer.jobs.size(), 1u);
  EXPECT_EQ(p.printer.last(),
            "line 17\nline 18\nline 19\nline 20\n Hit C to continue... Q to quit...\n");
}

TEST(PrinterProgram, TheJobHoldsTheTextsWrittenWhileTheEchoIsOn) {
  const std::string title = spaces(33) + "DOCUMENTATION\n";
  struct Case {
    const char* what;
    const char* command_file;
    std::function<void(FakeHost&)> keys;
    std::string job;
  };
  const Case cases[] = {
      {"the menu's highlight moved", "Manual,MANUAL.DOC,2\r\nListing,FILES.LST,3\r\nThird,x,1\r\n",
       [](FakeHost& f) { f.press(switch_key).down().press(switch_key); },
       " Listing\n Manual\n Third\n"},
      {"a page", "Manual,MANUAL.DOC,2\r\n",
       [](FakeHost& f) { f.press(switch_key).enter(); },
       title + "one\n\ttwo\nthree\n Hit C to continue... Q to quit...\n"},
      {"a panel", "Order form,ORDER.FRM,5\r\n",
       [](FakeHost& f) { f.press(switch_key).enter().enter(); },
       spaces(29) + " * COMMAND FUNCTION PROBLEM.... *\n" + spaces(29) +
           " Contact VANTOLA for assistance...\n" + spaces(29) +
           "         Hit RETURN to continue...\n" + spaces(64) + "*\n" + std::string(15, '\n') +
           " Order form\n ABOUT VANTOLA\n *\n"},
  };
  for (const Case& c : cases) {
    Printing p;
    p.fake.command_file(c.command_file);
    p.fake.files.add_file("C:\\MANUAL.DOC", "one\r\n\x07\ttwo\r\nthree\r\n");
    c.keys(p.fake);
    Program program(p.host());
    run_program(program);
    ASSERT_EQ(p.printer.jobs.size(), 1u) << c.what;
    std::string expected = c.job;
    // The tab went out as the spaces the screen shows, the bell as nothing.
    if (std::string(c.what) == "a page") expected.replace(expected.find('\t'), 1, spaces(8));
    EXPECT_EQ(p.printer.last(), expected) << c.what;
  }
}

TEST(PrinterProgram, TheJobIsSentBeforeACommandRunsAndOnTheWayOut) {
  Printing p;
  p.fake.command_file("Run it,true,1\r\n");
  Program program(p.host());
  p.fake.press(switch_key).down().up().enter().then([&] {
    ASSERT_EQ(p.printer.jobs.size(), 1u);
    EXPECT_TRUE(p.printer.jobs[0].closed);
    EXPECT_FALSE(program.echo().on());
    EXPECT_EQ(p.fake.system.runs.size(), 1u);
  });
  // Echo on again, then leave by the exit slot: the exit screen's texts
  // end the second job.
  p.fake.press(switch_key).up().up().enter();
  const auto end = run_program(program).end;
  ASSERT_TRUE(end);
  ASSERT_EQ(p.printer.jobs.size(), 2u);
  EXPECT_TRUE(p.printer.jobs[1].closed);
  EXPECT_NE(p.printer.jobs[1].text.find("EXIT LORAMENU"), std::string::npos);
}

TEST(PrinterProgram, APrinterThatFailsShowsTheErrorPanelWithTheEchoOff) {
  struct Case {
    const char* what;
    ErrorNumber open_fails, write_fails;
    std::string code;
  };
  const Case cases[] = {
      {"no printer to be had", err::device_timeout, 0, "VANTOLA ERROR CODE  24 - 2140"},
      {"a write that fails", 0, err::device_fault, "VANTOLA ERROR CODE  25 - 2110"},
  };
  for (const Case& c : cases) {
    Printing p;
    p.fake.command_file("One,x,1\r\nTwo,x,1\r\n");
    p.printer.open_fails = c.open_fails;
    p.printer.write_fails = c.write_fails;
    p.printer.write_room = 5;
    p.fake.press(switch_key).down();
    Program program(p.host());
    run_program(program);
    const TextScreen& s = program.screen();
    EXPECT_EQ(row(s, 10).substr(24), c.code) << c.what;
    EXPECT_EQ(row(s, 13).substr(24), "Disk drive problem...check disk") << c.what;
    EXPECT_FALSE(program.echo().on()) << c.what;
    // What had been sent stays in the job; the panel is not in it.
    if (c.write_fails) {
      EXPECT_EQ(p.printer.last(), " Two\n") << c.what;
      EXPECT_TRUE(p.printer.jobs.back().closed) << c.what;
    }
  }
}

TEST(PrinterProgram, APrinterFailingInsideTheErrorPanelWaitsUntilThePanelIsDone) {
  Printing p;
  p.fake.command_file("Manual,NOSUCH.DOC,2\r\n");
  p.printer.open_fails = err::device_timeout;
  Program program(p.host());
  // A missing document's panel; Ctrl+P at its prompt finds no printer,
  // which is shown once that panel has gone, not as a fatal report.
  p.fake.enter().press(switch_key).then([&] {
    EXPECT_EQ(row(program.screen(), 10).substr(24), "VANTOLA ERROR CODE  53 - 5050");
  });
  p.fake.enter();
  const auto end = run_program(program).end;
  EXPECT_FALSE(end);
  EXPECT_EQ(row(program.screen(), 10).substr(24), "VANTOLA ERROR CODE  24 - 1060");
}

}  // namespace
}  // namespace loramenu
