/*
 * Checks the text a fatal failure produces and how the program ends after it. The first two tests
 * ask the text and address functions directly; the other two hand a Failure to a Program on a fake
 * host, then read back the exit, the output and the number of waits.
 */
#include "errors/fatal_report.hpp"

#include <gtest/gtest.h>

#include "errors/location_codes.hpp"
#include "support/fake_host.hpp"

namespace loramenu {
namespace {

// The number picks the form: 53 and 8 name line, module and address, 38000 drops the line, and
// 38915 and 38916 ignore it and give their message alone.
TEST(FatalReport, TextByKindOfNumber) {
  EXPECT_EQ(fatal_report_text(53, 5050),
            "\r\nFile not found in line 5050 of module LORAMENU at address " +
                loc::address_of(5050) + "\r\n");
  EXPECT_EQ(fatal_report_text(8, 1060),
            "\r\nUnprintable error in line 1060 of module LORAMENU at address " +
                loc::address_of(1060) + "\r\n");
  EXPECT_EQ(fatal_report_text(38915, 4030), "\r\nDOS memory-arena error\r\n");
  EXPECT_EQ(fatal_report_text(38916, 4030), "\r\nFar heap corrupt\r\n");
  EXPECT_EQ(fatal_report_text(38000, 7070),
            "\r\nUnprintable errormodule LORAMENU at address " + loc::address_of(7070) + "\r\n");
}

TEST(FatalReport, AddressesAreFixedAndWellFormed) {
  // The same text in every build and run: nothing that moves, such as a
  // real code address, goes into it.
  EXPECT_EQ(loc::address_of(5050), "2040:0970");
  EXPECT_NE(loc::address_of(5050), loc::address_of(5110));
  const std::string a = loc::address_of(1405);
  // Stops the test here on a wrong length, since the indexing below relies on nine characters.
  ASSERT_EQ(a.size(), 9u);
  EXPECT_EQ(a[4], ':');
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 7, 8}) EXPECT_TRUE(std::isxdigit(a[i])) << a;
}

TEST(FatalReport, AFailureWithNoHandlerEndsTheProgram) {
  for (const bool console : {false, true}) {
    testing::FakeHost fake;
    fake.system.console = console;
    // Queued before the failure, so that the wait in the console round finds a key.
    fake.press(character_key('k'));
    Program program(fake.host());
    try {
      program.take_failure(Failure{53});
      FAIL() << "a failure before any handler must end the program";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, 1) << "a failure told as success";
    }
    // Two line-end characters, the 14 of the message and " i" make 18, which stops short of the
    // line number.
    EXPECT_EQ(fake.system.out.substr(0, 18), "\r\nFile not found i");
    // Only with both standard streams on the console does it wait for a key.
    EXPECT_EQ(fake.terminal.bytes.find("Hit any key to return to system") != std::string::npos,
              console);
    EXPECT_EQ(fake.waits, console ? 1 : 0);
  }
}

TEST(FatalReport, FatalNumbersNeverReachAHandlerAndDoNotWait) {
  testing::FakeHost fake;
  fake.system.console = true;
  Program program(fake.host());
  // With a handler in place, the ProgramEnd below shows that 38914 bypasses it.
  program.install_handler(FailureHandler::ErrorPanel);
  EXPECT_THROW(program.take_failure(Failure{38914}), ProgramEnd);
  EXPECT_EQ(fake.system.out, "\r\nOut of memory\r\n");
  EXPECT_EQ(fake.waits, 0);
}

}  // namespace
}  // namespace loramenu
