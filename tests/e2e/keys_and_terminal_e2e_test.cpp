// The keys as the transport brings them, and the terminal the program
// finds: arrow presses that arrive bundled in one read are taken one at a
// time in the order typed, a flood of keys typed while the program is busy
// stays with the kernel rather than in the program's memory and none is
// lost, and without a controlling terminal (setsid) the terminal on
// standard input or output is used.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "e2e/action_screens.hpp"
#include "e2e/probes.hpp"
#include "e2e/tmux_driver.hpp"

namespace loramenu::testing {
namespace {

using namespace actions;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// This test and the program are built alike.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
constexpr bool sanitized = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool sanitized = false;
#endif

// Up twice to the exit entry, and RETURN: the program ends with 0.
::testing::AssertionResult leave_from_slot_0(TmuxSession& session) {
  for (const int slot : {7, 6}) {
    session.send_keys("Up");
    if (auto moved = session.wait_until([slot](const Screen& s) { return highlighted(s, slot); },
                                        "slot " + std::to_string(slot));
        !moved)
      return moved;
  }
  session.send_keys("Enter");
  if (const std::optional<int> status = session.wait_exit(); status != 0)
    return ::testing::AssertionFailure() << "the program did not end with 0";
  return ::testing::AssertionSuccess();
}

// Six entries, each noting its slot number in RAN.OUT.
std::string numbered_entries() {
  std::vector<std::string> records;
  for (int slot = 0; slot < 6; ++slot)
    records.push_back("Slot " + std::to_string(slot) + ",echo " + std::to_string(slot) +
                      " >>RAN.OUT,1");
  return command_file(records);
}

// Stays on the slot: the program waits again and nothing more moves.
::testing::AssertionResult settles_on(TmuxSession& session, int slot) {
  const auto only = [slot](const Screen& s) {
    for (int other = 0; other < 8; ++other)
      if (highlighted(s, other) != (other == slot)) return false;
    return !s.cursor_visible;
  };
  if (auto shown = session.wait_until(only, "slot " + std::to_string(slot) + " alone"); !shown)
    return shown;
  const std::optional<pid_t> pid = session.program_pid();
  if (!pid) return ::testing::AssertionFailure() << "no program";
  if (auto waiting = wait_until_waiting(*pid); !waiting) return waiting;
  if (!only(session.capture()))
    return ::testing::AssertionFailure() << "moved on from slot " << slot << "\n"
                                         << session.capture().dump();
  return ::testing::AssertionSuccess();
}

TEST(BundledKeys, ArrowsInOneReadAreTakenOneAtATimeInTheOrderTyped) {
  struct Case {
    std::vector<std::string> keys;  // sent in one write
    int settles_on;                 // where the highlight ends
    const char* ran;                // what RAN.OUT holds by then
  };
  const Case cases[] = {
      {{"Down", "Down", "Down", "Down"}, 4, ""},
      {{"Down", "Down", "Enter"}, 0, "2\n"},
      {{"Up", "Up", "Up", "Enter"}, 0, "5\n"},
      {{"Down", "Up", "Down", "Down", "Enter"}, 0, "2\n"},
      // RETURN first: the arrows after it come too late for this menu.
      {{"Enter", "Down", "Down"}, 0, "0\n"},
      // Other keys between arrows keep their place.
      {{"Down", "x", "Down", "y", "Enter"}, 0, "2\n"},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& key : c.keys) trace += key + " ";
    SCOPED_TRACE(trace);
    TempDir dir;
    dir.write_file("LORAMENU.CMD", numbered_entries());
    TmuxSession session(program_using_sh(dir));
    start_menu(session);
    session.send_keys(c.keys);
    if (*c.ran != '\0') {
      ASSERT_TRUE(wait_for_file(dir.path() / "RAN.OUT"));
    }
    EXPECT_TRUE(settles_on(session, c.settles_on));
    EXPECT_EQ(read_file(dir.path() / "RAN.OUT"), c.ran);
  }
}

// Bytes the program has read so far, from any descriptor.
long bytes_read(pid_t pid) {
  const std::string io = read_file("/proc/" + std::to_string(pid) + "/io");
  const std::size_t at = io.find("rchar: ");
  return at == std::string::npos ? -1 : std::stol(io.substr(at + 7));
}

// Until the program has read nothing for a while: the flood is held back.
::testing::AssertionResult reading_stops(pid_t pid) {
  long last = bytes_read(pid);
  auto quiet_since = Clock::now();
  const auto deadline = Clock::now() + default_timeout;
  while (Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const long now = bytes_read(pid);
    if (now != last) {
      last = now;
      quiet_since = Clock::now();
    } else if (Clock::now() - quiet_since > std::chrono::milliseconds(200)) {
      return ::testing::AssertionSuccess();
    }
  }
  return ::testing::AssertionFailure() << "the program never stopped reading";
}

// Two million keys pasted while the viewer waits for a silent FIFO. The
// keyboard takes a few thousand and leaves the rest to the kernel and
// tmux, so memory stays where it was; then the document comes, and the
// keys page through it. One key in a hundred is a C that turns a page, the
// others are Alt keys that the page prompt skips: a key lost anywhere, or
// one made up from two, would leave the viewer on another page than the
// last.
TEST(TypeAhead, AFloodOfKeysWhileTheViewerIsBusyCostsNoMemoryAndLosesNoKey) {
  constexpr int pages = 20000;
  constexpr int keys_a_page = 100;
  TempDir dir;
  dir.write_file("LORAMENU.CMD", command_file({"Busy,DOC.TXT,2"}));
  const fs::path doc = dir.path() / "DOC.TXT";
  ASSERT_EQ(mkfifo(doc.c_str(), 0600), 0);
  const int writer = ::open(doc.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);

  TmuxSession session(program_using_sh(dir));
  start_menu(session);
  const std::optional<pid_t> pid = session.program_pid();
  ASSERT_TRUE(pid);
  // The viewer opens the FIFO and waits in its first read.
  session.send_keys("Enter");
  ASSERT_TRUE(reading_stops(*pid));
  const long read_before = bytes_read(*pid);
  const auto rss_before = status_number(*pid, "VmRSS");
  const auto peak_before = status_number(*pid, "VmHWM");
  ASSERT_TRUE(rss_before && peak_before);

  std::string keys;
  for (int page = 0; page < pages; ++page) {
    keys += 'c';
    for (int i = 1; i < keys_a_page; ++i) keys += std::string("\x1b") + static_cast<char>('a' + i % 26);
  }
  const fs::path paste = session.control_dir() / "flood";
  {
    FILE* out = std::fopen(paste.c_str(), "wb");
    ASSERT_TRUE(out);
    ASSERT_EQ(std::fwrite(keys.data(), 1, keys.size(), out), keys.size());
    std::fclose(out);
  }
  session.tmux({"load-buffer", paste.string(), ";", "paste-buffer", "-d", "-r", "-t", "e2e"});
  ASSERT_TRUE(reading_stops(*pid));
  const long read_while_busy = bytes_read(*pid) - read_before;
  const auto rss_busy = status_number(*pid, "VmRSS");
  const auto peak_busy = status_number(*pid, "VmHWM");
  ASSERT_TRUE(rss_busy && peak_busy);
  EXPECT_GT(read_while_busy, 0);
  EXPECT_LT(read_while_busy, 64 * 1024) << "bytes read while the viewer was busy";
  // A sanitizer keeps freed memory back for a while and shadows what is
  // touched: the bound holds for the plain build.
  if (!sanitized) {
    EXPECT_LE(*rss_busy, *rss_before + 1024) << "kB resident, from " << *rss_before;
    EXPECT_LE(*peak_busy, *peak_before + 1024) << "kB at the peak, from " << *peak_before;
  }

  // Sixteen empty lines a page, and one line more.
  std::thread feed([writer] {
    std::string text = crlf(std::string(16 * pages, '\n')) + "LAST LINE\r\n";
    std::size_t at = 0;
    while (at < text.size()) {
      const ssize_t n = ::write(writer, text.data() + at, text.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::close(writer);
  });
  const bool last_page = session.wait_until(
      [](const Screen& s) {
        return s.row_text(7).rfind("LAST LINE", 0) == 0 &&
               s.row_text(23).find("Hit C to continue") != std::string::npos;
      },
      "the last page", Timeout{60000});
  feed.join();
  ASSERT_TRUE(last_page);
  ASSERT_TRUE(wait_until_waiting(*pid));
  EXPECT_EQ(session.capture().row_text(7).rfind("LAST LINE", 0), 0u) << "a key too many";

  session.send_keys("q");
  start_menu(session);
  EXPECT_TRUE(leave_from_slot_0(session));
  EXPECT_EQ(session.stty_after(), session.stty_before());
}

// Far more Downs than the keyboard holds, written before the menu takes
// them: it must take every one, each a move of its own, and end on the slot
// that the last one leaves, its memory where it was. 20,005 presses round
// the eight slots end on slot 5; a keyboard that stops reading part way
// ends anywhere else.
TEST(TypeAhead, AFloodOfArrowsAtTheMenuIsTakenToTheLastPress) {
  constexpr int presses = 20005;
  TempDir dir;
  dir.write_file("LORAMENU.CMD", numbered_entries());
  TmuxSession session(program_using_sh(dir));
  start_menu(session);
  const std::optional<pid_t> pid = session.program_pid();
  ASSERT_TRUE(pid);
  ASSERT_TRUE(wait_until_waiting(*pid));
  const auto peak_before = status_number(*pid, "VmHWM");
  ASSERT_TRUE(peak_before);

  std::string keys;
  for (int i = 0; i < presses; ++i) keys += "\x1b[B";
  const fs::path paste = session.control_dir() / "downs";
  {
    FILE* out = std::fopen(paste.c_str(), "wb");
    ASSERT_TRUE(out);
    ASSERT_EQ(std::fwrite(keys.data(), 1, keys.size(), out), keys.size());
    std::fclose(out);
  }
  session.tmux({"load-buffer", paste.string(), ";", "paste-buffer", "-d", "-r", "-t", "e2e"});
  EXPECT_TRUE(settles_on(session, presses % 8));
  const auto peak_after = status_number(*pid, "VmHWM");
  ASSERT_TRUE(peak_after);
  // What the keyboard holds at most, and no more however long the flood.
  if (!sanitized) {
    EXPECT_LE(*peak_after, *peak_before + 1024) << "kB at the peak";
  }

  // And the keyboard still answers.
  session.send_keys({"Down", "Down", "Down"});
  ASSERT_TRUE(settles_on(session, 0));
  EXPECT_TRUE(leave_from_slot_0(session));
}

// ---------------------------------------------------------------------------
// A terminal that cannot show the screen

// TERM=dumb, or no TERM and a terminal that reports no size: a line on
// standard error, status 1, and the terminal as it was, not one byte of an
// escape sequence sent to it. No TERM with a size is drawn on.
TEST(TerminalThatCannotDraw, IsRefusedWithAMessageAndLeftAsItWas) {
  struct Case {
    const char* name;
    const char* prefix;  // shell text before the program
    const char* says;    // the message, or nullptr where the menu runs
  } cases[] = {
      {"TERM=dumb", "TERM=dumb;", "(TERM=dumb)"},
      {"no TERM and no size", "unset TERM; stty rows 0 cols 0;",
       "(TERM is not set, and the terminal reports no size)"},
      {"no TERM but a size", "unset TERM;", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write_file("LORAMENU.CMD", numbered_entries());
    SessionOptions options = program_using_sh(dir);
    options.prefix += std::string(" ") + c.prefix;
    options.command += " 2>ERR.OUT";
    options.record_output = true;
    TmuxSession session(options);
    if (c.says == nullptr) {
      start_menu(session);
      EXPECT_TRUE(leave_from_slot_0(session));
      EXPECT_EQ(read_file(dir.path() / "ERR.OUT"), "");
      continue;
    }
    EXPECT_EQ(session.wait_exit(), 1);
    EXPECT_EQ(read_file(dir.path() / "ERR.OUT"),
              std::string("loramenu: a terminal with cursor movement is needed ") + c.says + "\n");
    EXPECT_EQ(session.output_bytes().find('\x1b'), std::string::npos) << "bytes sent to it";
    EXPECT_EQ(session.stty_after(), session.stty_before());
  }
}

// ---------------------------------------------------------------------------
// No controlling terminal

TEST(NoControllingTerminal, TheTerminalOnStandardInputIsUsed) {
  TempDir dir;
  dir.write_file("LORAMENU.CMD", command_file({"Quiet,true,1", "Note,echo ran >RAN.OUT,1"}));
  SessionOptions options = program_using_sh(dir);
  options.command = "setsid -w " + options.command;
  TmuxSession session(options);
  const Screen golden = start_menu(session);
  // The keys work, and a command runs and gives the terminal back, though
  // there is no foreground to hand it.
  ASSERT_TRUE(move_to_slot(session, 1));
  session.send_keys("Enter");
  ASSERT_TRUE(wait_for_file(dir.path() / "RAN.OUT"));
  ASSERT_TRUE(wait_for_screen(session, golden, "the menu again"));
  EXPECT_TRUE(leave_from_slot_0(session));
  EXPECT_EQ(session.stty_after(), session.stty_before());
  EXPECT_TRUE(session.modes_restored());
}

TEST(NoControllingTerminal, ElseStandardOutputElseOneLineOnStandardError) {
  for (const bool output_is_terminal : {true, false}) {
    SCOPED_TRACE(output_is_terminal ? "standard output the terminal" : "no terminal at all");
    TempDir dir;
    dir.write_file("LORAMENU.CMD", command_file({"Quiet,true,1"}));
    SessionOptions options = program_using_sh(dir);
    // Keys from an empty input: the menu ends at once, as at the end of
    // any redirected input.
    options.command = "setsid -w " + options.command + " </dev/null 2>ERR.OUT" +
                      (output_is_terminal ? "" : " >/dev/null");
    TmuxSession session(options);
    ASSERT_EQ(session.wait_exit(), 0);
    const Screen s = session.capture();
    const std::string err = read_file(dir.path() / "ERR.OUT");
    if (output_is_terminal) {
      EXPECT_TRUE(highlighted(s, 0)) << s.dump();
      EXPECT_EQ(err, "");
      EXPECT_EQ(session.stty_after(), session.stty_before());
    } else {
      EXPECT_FALSE(highlighted(s, 0)) << s.dump();
      EXPECT_EQ(err, "loramenu: no terminal to draw on; running without a screen\n");
    }
  }
}

}  // namespace
}  // namespace loramenu::testing
