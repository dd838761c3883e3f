// Reads that can never trap the user, on the real binary: FIFOs fed NULs,
// spaces or LFs for ever and a device that never ends, as the command file
// and as a document, each ended by SIGTERM within 100 ms with the terminal
// given back; a FIFO whose writer stays silent, with the viewer's frame on
// the terminal meanwhile; the terminal going away in the middle of such a
// read; a huge sparse document; and a close() that fails on the way out.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "e2e/action_screens.hpp"
#include "e2e/menu_screen_checks.hpp"
#include "e2e/probes.hpp"
#include "e2e/tmux_driver.hpp"

namespace loramenu::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using actions::start_menu;

constexpr Timeout signal_limit{100};

// A FIFO with a writer from before the program opens it until the test
// ends: one that sends the same byte for ever, or one that stays silent.
class FifoWriter {
 public:
  FifoWriter(const fs::path& path, std::optional<char> byte) {
    if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + path.string());
    // Open for reading and writing, this end waits for no reader.
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0 || !byte) return;
    pid_ = fork();
    if (pid_ == 0) {
      char chunk[65536];
      std::memset(chunk, *byte, sizeof chunk);
      for (;;)
        if (::write(fd_, chunk, sizeof chunk) < 0 && errno != EINTR) _exit(0);
    }
  }
  ~FifoWriter() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  FifoWriter(const FifoWriter&) = delete;
  FifoWriter& operator=(const FifoWriter&) = delete;

 private:
  int fd_ = -1;
  pid_t pid_ = -1;
};

enum class Source { NulFifo, SpaceFifo, LfFifo, Device };

const char* name_of(Source source) {
  switch (source) {
    case Source::NulFifo: return "NulFifo";
    case Source::SpaceFifo: return "SpaceFifo";
    case Source::LfFifo: return "LfFifo";
    case Source::Device: return "Device";
  }
  return "?";
}

// A character device that sends NULs for ever, as /dev/zero does. Making
// one takes the right to make device nodes, which CI has as root.
bool make_endless_device(const fs::path& path) {
  return mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
}

// Whether pid has a descriptor open on path: it is reading it.
bool has_open(pid_t pid, const fs::path& path) {
  std::error_code ec;
  const fs::path wanted = fs::canonical(path, ec);
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code link_ec;
    if (fs::read_symlink(entry.path(), link_ec) == wanted) return true;
  }
  return false;
}

// The time from the signal to the end of the process, or nothing once the
// limit has passed three times over.
std::optional<Timeout> time_to_end(pid_t pid, int signo) {
  const auto sent = Clock::now();
  if (kill(pid, signo) != 0) return std::nullopt;
  while (alive(pid)) {
    if (Clock::now() - sent > 3 * signal_limit) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return std::chrono::duration_cast<Timeout>(Clock::now() - sent);
}

void expect_given_back(TmuxSession& session, int signo) {
  EXPECT_EQ(session.wait_exit(), 128 + signo);
  EXPECT_EQ(session.stty_after(), session.stty_before()) << "terminal settings";
  EXPECT_TRUE(session.modes_restored());
}

struct Endless {
  Source source;
  bool command_file;  // else the document of the one entry
};

void PrintTo(const Endless& e, std::ostream* os) {
  *os << name_of(e.source) << (e.command_file ? " command file" : " document");
}

class EndlessSource : public ::testing::TestWithParam<Endless> {};

TEST_P(EndlessSource, SigtermEndsTheReadWithin100ms) {
  const Endless e = GetParam();
  TempDir dir;
  const fs::path endless = dir.path() / (e.command_file ? "LORAMENU.CMD" : "ENDLESS");
  if (!e.command_file) dir.write_file("LORAMENU.CMD", crlf("Endless,ENDLESS,2\n"));
  std::optional<FifoWriter> writer;
  switch (e.source) {
    case Source::NulFifo: writer.emplace(endless, '\0'); break;
    case Source::SpaceFifo: writer.emplace(endless, ' '); break;
    case Source::LfFifo: writer.emplace(endless, '\n'); break;
    case Source::Device:
      if (!make_endless_device(endless))
        GTEST_SKIP() << "no device node can be made here: " << std::strerror(errno);
      break;
  }

  TmuxSession session(program_in(dir));
  if (!e.command_file) {
    start_menu(session);
    session.send_keys("Enter");
  }
  const std::optional<pid_t> pid = session.program_pid();
  ASSERT_TRUE(pid);
  ASSERT_TRUE(actions::eventually([&] { return has_open(*pid, endless); }, "the source opened"));

  const std::optional<Timeout> took = time_to_end(*pid, SIGTERM);
  ASSERT_TRUE(took) << "still running " << (3 * signal_limit).count() << " ms after SIGTERM";
  EXPECT_LE(took->count(), signal_limit.count());
  expect_given_back(session, SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, EndlessSource,
    ::testing::Values(Endless{Source::NulFifo, true}, Endless{Source::SpaceFifo, true},
                      Endless{Source::LfFifo, true}, Endless{Source::Device, true},
                      Endless{Source::NulFifo, false}, Endless{Source::SpaceFifo, false},
                      Endless{Source::LfFifo, false}, Endless{Source::Device, false}),
    [](const ::testing::TestParamInfo<Endless>& p) {
      return std::string(name_of(p.param.source)) +
             (p.param.command_file ? "AsCommandFile" : "AsDocument");
    });

// Endless data ends in its error, after a mebibyte of bytes that the read
// drops: the menu's first slot is the fallback, or the viewer's panel.
TEST(Reads, AnEndlessDeviceEndsInItsError) {
  TempDir dir;
  dir.write_file("LORAMENU.CMD", crlf("Endless,ENDLESS,2\n"));
  if (!make_endless_device(dir.path() / "ENDLESS"))
    GTEST_SKIP() << "no device node can be made here: " << std::strerror(errno);
  TmuxSession session(program_in(dir));
  start_menu(session);
  session.send_keys("Enter");
  EXPECT_TRUE(actions::wait_for_error_panel(session, 5, 5120, actions::other_lines));
  session.send_keys("Enter");
  start_menu(session);
  const std::optional<pid_t> pid = session.program_pid();
  ASSERT_TRUE(pid);
  ASSERT_EQ(kill(*pid, SIGTERM), 0);
  expect_given_back(session, SIGTERM);
}

// While the writer is silent the viewer waits, its title bar and cleared
// window on the terminal, without spinning; SIGTERM ends the wait.
TEST(Reads, ASilentFifoWaitsWithTheViewerOnScreen) {
  TempDir dir;
  dir.write_file("LORAMENU.CMD", crlf("Silent,SILENT,2\n"));
  FifoWriter writer(dir.path() / "SILENT", std::nullopt);
  TmuxSession session(program_in(dir));
  start_menu(session);
  session.send_keys("Enter");
  EXPECT_TRUE(session.wait_until(
      [](const Screen& s) {
        if (s.row_text(6).find("DOCUMENTATION") == std::string::npos || s.at(6, 1).bg != 4)
          return false;
        for (int row = 7; row <= 24; ++row)
          if (s.row_text(row).find_first_not_of(' ') != std::string::npos) return false;
        return true;
      },
      "the title bar over a cleared window"));
  const std::optional<pid_t> pid = session.program_pid();
  ASSERT_TRUE(pid);
  const long before = process_state(*pid)->cpu_ticks;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_LE(process_state(*pid)->cpu_ticks - before, 2) << "CPU ticks in 0.5 s of waiting";

  const std::optional<Timeout> took = time_to_end(*pid, SIGTERM);
  ASSERT_TRUE(took);
  EXPECT_LE(took->count(), signal_limit.count());
  expect_given_back(session, SIGTERM);
}

// The terminal going away ends the program in the middle of the read of a
// source that keeps sending, or of one that stays silent; nothing spins.
TEST(Reads, TheTerminalGoingAwayEndsAnyRead) {
  for (const bool silent : {false, true}) {
    TempDir dir;
    FifoWriter writer(dir.path() / "LORAMENU.CMD",
                      silent ? std::nullopt : std::optional<char>('\0'));
    TmuxSession session(program_in(dir));
    const std::optional<pid_t> pid = session.program_pid();
    ASSERT_TRUE(pid);
    ASSERT_TRUE(actions::eventually([&] { return has_open(*pid, dir.path() / "LORAMENU.CMD"); },
                                    "the command file opened"));
    session.tmux({"kill-pane", "-t", "e2e"});
    const auto start = Clock::now();
    long ticks = 0, first = -1;
    while (alive(*pid) && Clock::now() - start < std::chrono::milliseconds(2000)) {
      if (const auto now = process_state(*pid)) {
        if (first < 0) first = now->cpu_ticks;
        ticks = now->cpu_ticks;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(alive(*pid)) << "the program outlived its terminal by 2 s, silent: " << silent;
    EXPECT_LT(ticks - std::max(first, 0L), 20) << "CPU ticks after the terminal went away";
  }
}

// A 1 GB sparse document without a line end: a mebibyte of NULs in, the
// line fails with 5, at once; SIGTERM just after RETURN is not held up.
TEST(Reads, AHugeSparseDocumentFailsAtOnce) {
  TempDir dir;
  dir.write_file("LORAMENU.CMD", crlf("Sparse,SPARSE.TXT,2\n"));
  {
    const int fd =
        ::open((dir.path() / "SPARSE.TXT").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 1000000000), 0);
    ::close(fd);
  }
  {
    TmuxSession session(program_in(dir));
    start_menu(session);
    const auto sent = Clock::now();
    session.send_keys("Enter");
    EXPECT_TRUE(session.wait_until(
        [](const Screen& s) {
          return s.row_text(10).find("VANTOLA ERROR CODE  5 - 5120") != std::string::npos;
        },
        "the error panel", Timeout{500}));
    EXPECT_TRUE(actions::wait_for_error_panel(session, 5, 5120, actions::other_lines));
    EXPECT_LE(std::chrono::duration_cast<Timeout>(Clock::now() - sent).count(), 500);
  }
  {
    TmuxSession session(program_in(dir));
    start_menu(session);
    const std::optional<pid_t> pid = session.program_pid();
    ASSERT_TRUE(pid);
    session.send_keys("Enter");
    const std::optional<Timeout> took = time_to_end(*pid, SIGTERM);
    ASSERT_TRUE(took);
    EXPECT_LE(took->count(), signal_limit.count());
    expect_given_back(session, SIGTERM);
  }
}

// ---------------------------------------------------------------------------
// A close that fails on the way out

struct Refusal {
  const char* name;
  std::string document;
  std::string shown;  // on the screen at the end
  int status;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class FailingClose : public ::testing::TestWithParam<Refusal> {};

TEST_P(FailingClose, TheWayOutEndsAsItWouldHave) {
  const Refusal& r = GetParam();
  TempDir dir;
  dir.write_file("LORAMENU.CMD", crlf("View,DATA.TXT,2\n"));
  dir.write_file("DATA.TXT", r.document);
  const fs::path log = dir.path() / "closes.log";
  // RETURN opens the document; then standard input ends, at the viewer's
  // prompt or at the error panel's.
  const SessionOptions options =
      program_in(dir, "printf '\\r' | LD_PRELOAD=" + shell_quote(LORAMENU_CLOSE_FAILS_SHIM) +
                          " LORAMENU_FAIL_CLOSE=/DATA.TXT LORAMENU_FAIL_CLOSE_LOG=" +
                          shell_quote(log.string()) + " ");
  TmuxSession session(options);
  EXPECT_EQ(session.wait_exit(), r.status);
  EXPECT_EQ(read_file(log), "EIO\n") << "the close was not made to fail";
  const Screen s = session.capture();
  std::string text;
  for (int row = 1; row <= s.rows(); ++row) text += s.row_text(row) + "\n";
  EXPECT_NE(text.find(r.shown), std::string::npos) << s.dump();
  EXPECT_EQ(text.find("terminate"), std::string::npos) << s.dump();
  EXPECT_EQ(session.stty_after(), session.stty_before());
  EXPECT_TRUE(session.modes_restored());
}

INSTANTIATE_TEST_SUITE_P(
    Reads, FailingClose,
    ::testing::Values(Refusal{"AtTheEndOfInput", crlf("first line\nsecond line\n"), "second line",
                              0},
                      // The line is too long to show; the error panel's prompt
                      // then meets the end of input, which ends in the report.
                      Refusal{"InTheFatalReport", std::string(40000, 'x'),
                              "Input past end of file in line 7070 of module LORAMENU", 1}),
    [](const ::testing::TestParamInfo<Refusal>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace loramenu::testing
