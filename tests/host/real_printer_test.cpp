#include "host/real_printer.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace loramenu::host {
namespace {

using namespace std::chrono_literals;

// The key reader's wait, as far as a printer needs it: the descriptor, or
// a moment, whichever comes first.
void plain_wait(int fd, int timeout_ms) {
  if (fd < 0) {
    ::poll(nullptr, 0, timeout_ms < 10 ? timeout_ms : 10);
    return;
  }
  pollfd out{fd, POLLOUT, 0};
  ::poll(&out, 1, timeout_ms);
}

class RealPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/loramenu-printer-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    // The program blocks it; a print command that goes away must come back
    // as EPIPE here too, not end the test.
    signal(SIGPIPE, SIG_IGN);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  static PrinterTarget command(const std::string& text) {
    return {PrinterTarget::Kind::Command, text};
  }

  std::string dir_;
};

TEST(PrinterTarget, TheSettingNamesAQueueAPathOrACommand) {
  using Kind = PrinterTarget::Kind;
  struct Case {
    const char* setting;
    Kind kind;
    std::string text;
  };
  const Case cases[] = {
      {nullptr, Kind::PrintQueue, ""},
      {"", Kind::PrintQueue, ""},
      {"/dev/usb/lp0", Kind::Path, "/dev/usb/lp0"},
      {"out/print.txt", Kind::Path, "/home/me/out/print.txt"},
      {"|lpr -P office", Kind::Command, "lpr -P office"},
  };
  for (const Case& c : cases) {
    const PrinterTarget target = printer_target(c.setting, "/home/me");
    EXPECT_EQ(target.kind, c.kind) << (c.setting ? c.setting : "unset");
    EXPECT_EQ(target.text, c.text) << (c.setting ? c.setting : "unset");
  }
}

TEST(PrinterTarget, NoSpaceIsOutOfPaperOnALinePrinterOnly) {
  EXPECT_EQ(printer_write_error(ENOSPC, true), err::out_of_paper);
  EXPECT_EQ(printer_write_error(ENOSPC, false), err::device_fault);
  EXPECT_EQ(printer_write_error(EIO, true), err::device_fault);
}

TEST_F(RealPrinterTest, AFileIsAppendedToJobAfterJob) {
  std::ofstream(path("print.txt")) << "old\n";
  RealPrinter printer({PrinterTarget::Kind::Path, path("print.txt")}, plain_wait);
  for (const char* text : {"one\n", "two\n"}) {
    ASSERT_EQ(printer.open_job(), 0);
    EXPECT_FALSE(printer.wants_carriage_return());
    EXPECT_EQ(printer.write(text), 0);
    EXPECT_EQ(printer.close_job(true), 0);
  }
  EXPECT_EQ(contents(path("print.txt")), "old\none\ntwo\n");
}

TEST_F(RealPrinterTest, NoPrinterToBeHadIsDeviceTimeoutAndAFailedWriteDeviceFault) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  const PrinterTarget no_printer[] = {
      {PrinterTarget::Kind::Path, path("missing/print.txt")},
      {PrinterTarget::Kind::Path, dir_},
      // A FIFO that no one reads does not hold the program up.
      {PrinterTarget::Kind::Path, path("fifo")},
      command("   "),
  };
  for (const PrinterTarget& target : no_printer) {
    RealPrinter printer(target, plain_wait);
    EXPECT_EQ(printer.open_job(), err::device_timeout) << target.text;
  }
  RealPrinter full({PrinterTarget::Kind::Path, "/dev/full"}, plain_wait);
  ASSERT_EQ(full.open_job(), 0);
  // A device's line printer needs its carriage returned.
  EXPECT_TRUE(full.wants_carriage_return());
  EXPECT_EQ(full.write("line\r\n"), err::device_fault);
  full.close_job(false);
}

TEST_F(RealPrinterTest, APrintCommandGetsTheJobOnItsInputAndNothingElse) {
  // The shell's own test looks at its descriptors: a redirection would
  // change them for the time of the command it belongs to.
  RealPrinter printer(command("cat > '" + path("job") + "'; exec 3>'" + path("fds") +
                              "'; [ /proc/self/fd/1 -ef /dev/null ] && echo out >&3;"
                              " [ /proc/self/fd/2 -ef /dev/null ] && echo err >&3; exit 0"),
                      plain_wait);
  ASSERT_EQ(printer.open_job(), 0);
  EXPECT_EQ(printer.write("page one\n"), 0);
  EXPECT_EQ(printer.write("page two\n"), 0);
  EXPECT_EQ(printer.close_job(true), 0);
  EXPECT_EQ(contents(path("job")), "page one\npage two\n");
  // Its output goes nowhere: not over the screen.
  EXPECT_EQ(contents(path("fds")), "out\nerr\n");
}

TEST_F(RealPrinterTest, APrintCommandThatCannotPrintIsDeviceTimeout) {
  // Ending at once, as lp does without a queue: seen between writes, and
  // at the close when it comes first.
  RealPrinter early(command("exit 3"), plain_wait);
  ASSERT_EQ(early.open_job(), 0);
  ErrorNumber seen = 0;
  for (int i = 0; i < 200 && seen == 0; ++i) {
    seen = early.check();
    ::poll(nullptr, 0, 5);
  }
  EXPECT_EQ(seen, err::device_timeout);
  early.close_job(false);

  RealPrinter at_close(command("cat >/dev/null; exit 1"), plain_wait);
  ASSERT_EQ(at_close.open_job(), 0);
  EXPECT_EQ(at_close.write("text\n"), 0);
  EXPECT_EQ(at_close.close_job(true), err::device_timeout);

  // One that goes away with the job half taken and ends well: the write
  // failed, the printer did not say it could not print.
  RealPrinter gone(command("exec 0<&-; sleep 0.05"), plain_wait);
  ASSERT_EQ(gone.open_job(), 0);
  ::poll(nullptr, 0, 20);
  EXPECT_EQ(gone.write(std::string(200000, 'x')), err::device_fault);
  gone.close_job(false);
}

TEST_F(RealPrinterTest, APrinterThatTakesNothingTimesOutWithoutBlocking) {
  RealPrinter printer(command("sleep 1"), plain_wait);
  printer.set_timeouts(100ms, 100ms);
  int hooks = 0;
  printer.set_wait_hook([&hooks] { ++hooks; });
  ASSERT_EQ(printer.open_job(), 0);
  const auto start = std::chrono::steady_clock::now();
  // More than a pipe holds.
  EXPECT_EQ(printer.write(std::string(1 << 20, 'x')), err::device_timeout);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_GT(hooks, 0);
  // The close does not wait for it either, past its own bound.
  EXPECT_EQ(printer.close_job(true), 0);
}

}  // namespace
}  // namespace loramenu::host
