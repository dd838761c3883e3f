/*
 * Drives an echo switch over a text screen and a fake printer, checking which rows reach which
 * print job and when a printer failure is raised. Rows written while the echo is on go to the
 * current job, and switching off closes it. A failure also switches the echo off; it is raised
 * only when the callback permits, and otherwise waits for a later step boundary.
 */
#include "control/echo_control.hpp"

#include <gtest/gtest.h>

#include "support/failures.hpp"
#include "support/fake_printer.hpp"

namespace loramenu {
namespace {

using testing::failure_of;
using testing::FakePrinter;

// An echo switch over a fresh screen, whose failures may be raised while
// `may_raise` says so.
struct Fixture {
  TextScreen screen;
  FakePrinter printer;
  bool may_raise = true;
  // Declared last because it is built from the members above and must be destroyed before them.
  // The lambda captures this, so a test can change may_raise midway, but a copied Fixture would
  // still read the original's flag.
  EchoControl echo{screen, &printer, [this] { return may_raise; }};
};

TEST(EchoControl, EachPeriodOfEchoIsOneJobClosedWhenTheEchoGoesOff) {
  Fixture f;
  write_at(f.screen, 1, 1, "before");
  f.echo.switch_echo();
  write_at(f.screen, 2, 1, "one");
  // This row is left unfinished, yet the job ends in "two\n": switching off supplies the missing
  // line end.
  write_at(f.screen, 3, 1, "two", Ending::StayOnLine);
  f.echo.switch_echo();
  write_at(f.screen, 4, 1, "after");
  f.echo.switch_echo();
  write_at(f.screen, 5, 1, "again");
  f.echo.switch_off();
  ASSERT_EQ(f.printer.jobs.size(), 2u);
  EXPECT_EQ(f.printer.jobs[0].text, "one\ntwo\n");
  EXPECT_TRUE(f.printer.jobs[0].closed);
  EXPECT_EQ(f.printer.jobs[1].text, "again\n");
  EXPECT_FALSE(f.echo.on());
}

TEST(EchoControl, APrinterThatFailsSwitchesTheEchoOffAndKeepsWhatWasSent) {
  struct Case {
    const char* what;
    // Zero lets that stage succeed; any other value is the error it fails with.
    ErrorNumber open_fails, write_fails, close_fails;
    ErrorNumber raised;
  };
  const Case cases[] = {
      {"no printer to be had", err::device_timeout, 0, 0, err::device_timeout},
      {"a write that fails", 0, err::device_fault, 0, err::device_fault},
      {"a job refused at its close", 0, 0, err::device_timeout, err::device_timeout},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.printer.open_fails = c.open_fails;
    f.printer.write_fails = c.write_fails;
    // "first\n" is exactly six characters, so with write_fails set the first row fits and
    // "second\n" is the one that fails.
    f.printer.write_room = 6;
    f.printer.close_fails = c.close_fails;
    const ErrorNumber raised = failure_of([&f] {
      f.echo.switch_echo();
      write_at(f.screen, 2, 1, "first");
      write_at(f.screen, 3, 1, "second");
      f.echo.switch_echo();
    });
    EXPECT_EQ(raised, c.raised) << c.what;
    EXPECT_FALSE(f.echo.on()) << c.what;
    // When opening fails there may be no job, and back() on an empty vector is undefined.
    if (c.open_fails == 0) {
      EXPECT_EQ(f.printer.last(), c.write_fails ? "first\n" : "first\nsecond\n") << c.what;
      EXPECT_TRUE(f.printer.jobs.back().closed) << c.what;
    }
    // Off, the echo no longer writes: the error panel cannot fail on it.
    write_at(f.screen, 4, 1, "panel");
    if (!f.printer.jobs.empty()) {
      EXPECT_EQ(f.printer.last().find("panel"), std::string::npos);
    }
  }
}

TEST(EchoControl, AFailureWhileAnotherIsHandledWaitsForAStepThatMayTakeIt) {
  Fixture f;
  f.printer.open_fails = err::device_timeout;
  f.may_raise = false;
  EXPECT_EQ(failure_of([&f] { f.echo.switch_echo(); }), 0);
  EXPECT_EQ(failure_of([&f] { f.echo.at_step_boundary(); }), 0);
  f.may_raise = true;
  EXPECT_EQ(failure_of([&f] { f.echo.at_step_boundary(); }), err::device_timeout);
  // Raised once only.
  EXPECT_EQ(failure_of([&f] { f.echo.at_step_boundary(); }), 0);
}

TEST(EchoControl, APrinterThatGivesUpBetweenWritesFailsAtTheNextStep) {
  Fixture f;
  f.echo.switch_echo();
  write_at(f.screen, 2, 1, "sent");
  // Set after the row has gone out, so no write is left to report it and the step boundary has to
  // find it.
  f.printer.check_fails = err::device_timeout;
  EXPECT_EQ(failure_of([&f] { f.echo.at_step_boundary(); }), err::device_timeout);
  EXPECT_FALSE(f.echo.on());
  EXPECT_EQ(f.printer.last(), "sent\n");
}

TEST(EchoControl, AWayOutSendsTheOpenLineAndNeverThrows) {
  Fixture f;
  f.printer.carriage_return = true;
  f.echo.switch_echo();
  write_at(f.screen, 2, 1, "done");
  write_at(f.screen, 3, 1, "open", Ending::StayOnLine);
  f.echo.end_on_way_out();
  EXPECT_EQ(f.printer.last(), "done\r\nopen\r\n");
  EXPECT_TRUE(f.printer.jobs.back().closed);

  Fixture failing;
  failing.printer.write_fails = err::device_fault;
  failing.echo.switch_echo();
  write_at(failing.screen, 3, 1, "open", Ending::StayOnLine);
  // Called outside failure_of with may_raise still true, so an escaping exception would fail the
  // test.
  failing.echo.end_on_way_out();
  EXPECT_FALSE(failing.echo.on());
}

TEST(EchoControl, WithoutAPrinterTheEchoStaysOffWithDeviceTimeout) {
  TextScreen screen;
  EchoControl echo(screen, nullptr, [] { return true; });
  EXPECT_EQ(failure_of([&echo] { echo.switch_echo(); }), err::device_timeout);
  EXPECT_FALSE(echo.on());
}

}  // namespace
}  // namespace loramenu
