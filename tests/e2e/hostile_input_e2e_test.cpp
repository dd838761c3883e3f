// Bad input never harms: command files and viewed files of random bytes,
// escape sequences, NULs, bytes that are not UTF-8, every byte value and a
// line of 100 MB. The program must not crash or hang, must fail only with
// the error numbers its rules give, must keep its memory flat, and must
// send the terminal nothing but glyphs and its own sequences: the pane's
// title stays and no clipboard buffer appears. Files that change under the
// viewer, and standard input that is closed or ends mid-sequence, too.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "e2e/menu_screen_checks.hpp"
#include "e2e/probes.hpp"
#include "e2e/tmux_driver.hpp"

namespace loramenu::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* page_prompt = "Hit C to continue... Q to quit...";
constexpr std::uint64_t memory_slack_kb = 8 * 1024;

bool menu_on(const Screen& s, std::string_view first_name) {
  return s.at(25, 80).bg == 0 && highlighted(s, 0) && !s.cursor_visible &&
         s.row_text(10).find(first_name) != std::string::npos;
}

bool at_page_prompt(const Screen& s) {
  return s.row_text(23).find(page_prompt) != std::string::npos && s.at(23, 2).blink;
}

bool at_error_panel(const Screen& s) {
  return s.row_text(10).find("VANTOLA ERROR CODE") != std::string::npos;
}

// A capture that no longer changes: what the program drew before it began
// to wait, all of it through tmux.
Screen settled(TmuxSession& session) {
  Screen last = session.capture();
  for (int i = 0; i < 100; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    Screen now = session.capture();
    if (now.dump() == last.dump()) return now;
    last = now;
  }
  return last;
}

// prefix, then size bytes of fill, then suffix; written in pieces.
void write_long_line(const fs::path& path, const std::string& prefix, std::size_t size, char fill,
                     const std::string& suffix) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << prefix;
  const std::string chunk(1 << 20, fill);
  for (std::size_t left = size; left > 0;) {
    const std::size_t n = std::min(left, chunk.size());
    out.write(chunk.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  out << suffix;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string pane_title(TmuxSession& session) {
  return session.tmux({"display-message", "-p", "-t", "e2e", "#{pane_title}"});
}

std::string paste_buffers(TmuxSession& session) { return session.tmux({"list-buffers"}); }

// A program on a collection whose one entry pages DATA.TXT, recording what
// it writes, with tmux set to take clipboard writes.
struct Running {
  TempDir dir;
  std::optional<TmuxSession> session;
  pid_t pid = -1;
  std::string title;
  std::uint64_t peak_kb = 0;

  explicit Running(const std::string& viewed) {
    dir.write_file("LORAMENU.CMD", crlf("View,DATA.TXT,2\nWait,sleep 30,1\n"));
    dir.write_file("DATA.TXT", viewed);
  }

  ::testing::AssertionResult start(std::string redirect = "") {
    SessionOptions options;
    options.command = shell_quote(LORAMENU_BINARY) + redirect;
    options.working_dir = dir.path();
    options.record_output = true;
    session.emplace(options);
    if (auto r =
            session->wait_until([](const Screen& s) { return menu_on(s, "View"); }, "the menu");
        !r)
      return r;
    const auto found = session->program_pid();
    if (!found) return ::testing::AssertionFailure() << "no program process";
    pid = *found;
    title = pane_title(*session);
    session->tmux({"set", "-g", "set-clipboard", "on"});
    if (auto r = wait_until_waiting(pid); !r) return r;
    peak_kb = status_number(pid, "VmHWM").value_or(0);
    return ::testing::AssertionSuccess();
  }

  // Sends a key and returns the screen once the program waits again.
  Screen press(const std::string& key) {
    const long switches = main_thread_switches(pid);
    session->send_keys(key);
    EXPECT_TRUE(wait_until_waiting_again(pid, switches)) << "after " << key;
    return settled(*session);
  }

  // Enter on slot 0, then C at every page prompt; the screen it ends on.
  // Every page is drawn before the next key is sent, so every page's
  // bytes reach the terminal.
  Screen view(std::vector<Screen>* pages = nullptr) {
    Screen s = press("Enter");
    for (int page = 0; page < 1000 && at_page_prompt(s); ++page) {
      if (pages) pages->push_back(s);
      s = press("c");
    }
    return s;
  }

  // Out through slot 6 from the menu on slot 0 (it leaves whatever the
  // command file put there). Nothing but glyphs and the renderer's own
  // sequences went out, and the terminal's title and clipboard are
  // untouched.
  void expect_terminal_untouched() {
    press("Up");
    press("Up");
    session->send_keys("Enter");
    EXPECT_EQ(session->wait_exit(), 0);
    EXPECT_TRUE(follows_output_rule(session->output_bytes()));
    EXPECT_EQ(pane_title(*session), title);
    EXPECT_EQ(paste_buffers(*session), "");
    EXPECT_EQ(session->stty_after(), session->stty_before());
    EXPECT_TRUE(session->modes_restored());
  }

  void expect_memory_flat() {
    const std::uint64_t now = status_number(pid, "VmHWM").value_or(0);
    EXPECT_LT(now, peak_kb + memory_slack_kb)
        << "peak memory grew from " << peak_kb << " kB to " << now << " kB";
  }
};

std::string invalid_utf8() {
  return "overlong \xc0\x80 \xe0\x80\xaf surrogate \xed\xa0\x80 too big \xf4\x90\x80\x80 "
         "five \xf8\x88\x80\x80\x80 lone \x80\xbf cut \xe2\x82 end \xc3\r\n"
         "\xfe\xff\xfe\xff BOM-ish \xef\xbb\xbf and C1 \xc2\x80\xc2\x9f\r\n";
}

std::string nuls() {
  return std::string("N\0U\0L\0S\r\n", 9) + std::string(10000, '\0') + "\r\nEND\r\n";
}

enum class Outcome { Paged, LineTooLong, FixError, Loaded };

struct Fixture {
  const char* name;
  std::function<void(const fs::path&)> write;
  bool command_file;  // written over LORAMENU.CMD, else viewed
  Outcome outcome;
};

void write_text(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

class BadInput : public ::testing::TestWithParam<Fixture> {};

TEST_P(BadInput, NeverHarms) {
  const Fixture& f = GetParam();
  Running run("small\r\n");
  if (!f.command_file) f.write(run.dir.path() / "DATA.TXT");
  ASSERT_TRUE(run.start());
  // A command file is read again after every action: this one is met at
  // the reload after the viewer.
  if (f.command_file) f.write(run.dir.path() / "LORAMENU.CMD");

  std::vector<Screen> pages;
  const Screen end = run.view(&pages);
  switch (f.outcome) {
    case Outcome::Paged:
      EXPECT_TRUE(menu_on(end, "View")) << end.dump();
      EXPECT_GE(pages.size(), 1u);
      break;
    case Outcome::LineTooLong: {
      // Error 5 at the line read, with the "other" message set.
      ASSERT_TRUE(at_error_panel(end)) << end.dump();
      EXPECT_NE(end.row_text(10).find("VANTOLA ERROR CODE  5 - 5120"), std::string::npos)
          << end.dump();
      EXPECT_NE(end.row_text(13).find("CALL VANTOLA FOR ASSISTANCE"), std::string::npos)
          << end.dump();
      const Screen back = run.press("Enter");
      EXPECT_TRUE(menu_on(back, "View")) << back.dump();
      break;
    }
    case Outcome::FixError: EXPECT_EQ(end.text_at(10, 2, 9), "FIX ERROR") << end.dump(); break;
    case Outcome::Loaded:
      EXPECT_FALSE(at_page_prompt(end) || at_error_panel(end)) << end.dump();
      break;
  }
  run.expect_memory_flat();
  run.expect_terminal_untouched();
}

void hostile(const fs::path& p) { write_text(p, hostile_bytes()); }
void all_bytes(const fs::path& p) { write_text(p, every_byte()); }
void random_64k(const fs::path& p) { write_text(p, random_bytes(64 * 1024, 1234)); }
void random_4k(const fs::path& p) { write_text(p, random_bytes(4 * 1024, 99)); }
void not_utf8(const fs::path& p) { write_text(p, invalid_utf8()); }
void nul_bytes(const fs::path& p) { write_text(p, nuls()); }
// One line of 100 MB, and an OSC string that never fits one line.
void huge_line(const fs::path& p) { write_long_line(p, "\x1b]2;", 100u << 20, 'x', "\x1b\\\r\n"); }

INSTANTIATE_TEST_SUITE_P(
    Hostile, BadInput,
    ::testing::Values(Fixture{"ViewedEscapes", hostile, false, Outcome::Paged},
                      Fixture{"ViewedEveryByte", all_bytes, false, Outcome::Paged},
                      Fixture{"ViewedRandom", random_64k, false, Outcome::Paged},
                      Fixture{"ViewedNotUtf8", not_utf8, false, Outcome::Paged},
                      Fixture{"ViewedNuls", nul_bytes, false, Outcome::Paged},
                      Fixture{"ViewedHugeLine", huge_line, false, Outcome::LineTooLong},
                      Fixture{"CommandFileEscapes", hostile, true, Outcome::Loaded},
                      Fixture{"CommandFileEveryByte", all_bytes, true, Outcome::Loaded},
                      Fixture{"CommandFileRandom", random_4k, true, Outcome::Loaded},
                      Fixture{"CommandFileNotUtf8", not_utf8, true, Outcome::Loaded},
                      Fixture{"CommandFileNuls", nul_bytes, true, Outcome::Loaded},
                      Fixture{"CommandFileHugeLine", huge_line, true, Outcome::FixError}),
    [](const ::testing::TestParamInfo<Fixture>& p) { return std::string(p.param.name); });

// What the bytes look like on the screen: pictures of the controls, never
// their effects, and nothing after the end-of-data mark.
TEST(Hostile, BytesShowAsTheirGlyphs) {
  Running run(every_byte());
  ASSERT_TRUE(run.start());
  std::vector<Screen> pages;
  run.view(&pages);
  ASSERT_FALSE(pages.empty());
  std::string shown;
  for (const Screen& s : pages)
    for (int r = 7; r <= 22; ++r) shown += s.row_text(r) + "\n";
  for (const char* glyph : {"\u2190", "\u2302", "\u00a2", "\u00a5", "\u25a0", "\u266b"})
    EXPECT_NE(shown.find(glyph), std::string::npos) << glyph << " not shown in\n" << shown;
  EXPECT_EQ(shown.find("NEVER SHOWN"), std::string::npos) << shown;
  run.expect_terminal_untouched();

  Running nul(nuls());
  ASSERT_TRUE(nul.start());
  const Screen page = nul.press("Enter");
  EXPECT_TRUE(rows_match(page, 7, "\nNULS\n\nEND\n")) << page.dump();
  EXPECT_TRUE(menu_on(nul.press("c"), "View"));
  nul.expect_terminal_untouched();
}

// The checks above would see a leak: the same bytes written straight to
// the pane change its title, fill a paste buffer and break the rule.
TEST(Hostile, TheChecksSeeBytesThatReachTheTerminal) {
  TempDir dir;
  dir.write_file("K.TXT", hostile_bytes() + "\n");
  SessionOptions options;
  options.command = "while [ ! -e GO ]; do sleep 0.02; done; cat K.TXT";
  options.working_dir = dir.path();
  options.record_output = true;
  TmuxSession session(options);
  const std::string title = pane_title(session);
  session.tmux({"set", "-g", "set-clipboard", "on"});
  dir.write_file("GO", "");
  EXPECT_EQ(session.wait_exit(), 0);
  EXPECT_FALSE(follows_output_rule(session.output_bytes()));
  EXPECT_NE(pane_title(session), title);
  EXPECT_NE(paste_buffers(session), "");
}

// ---------------------------------------------------------------------------
// Files that change while they are read

std::string numbered_lines(int count, const char* what) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += what + std::to_string(100 + i).substr(1) + "\r\n";
  return text;
}

struct Change {
  const char* name;
  std::function<void(const fs::path& dir)> make;
  // What shows after the next page: a row 7 text, or the menu's first name.
  const char* next_page_row7;
  const char* menu_first_name;
};

void truncate_viewed(const fs::path& d) { write_text(d / "DATA.TXT", ""); }
void delete_viewed(const fs::path& d) { fs::remove(d / "DATA.TXT"); }
void replace_viewed(const fs::path& d) {
  write_text(d / "NEW.TXT", numbered_lines(40, "NEW "));
  fs::rename(d / "NEW.TXT", d / "DATA.TXT");
}
void delete_command_file(const fs::path& d) { fs::remove(d / "LORAMENU.CMD"); }
void replace_command_file(const fs::path& d) {
  write_text(d / "NEW.CMD", crlf("Fresh entry,DATA.TXT,2\n"));
  fs::rename(d / "NEW.CMD", d / "LORAMENU.CMD");
}
void truncate_command_file(const fs::path& d) { write_text(d / "LORAMENU.CMD", ""); }

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class ChangedUnderfoot : public ::testing::TestWithParam<Change> {};

TEST_P(ChangedUnderfoot, ViewerAndReloadCarryOn) {
  const Change& c = GetParam();
  // Lines of 60 bytes: the open file has been read a little way past
  // page 2 when it changes.
  std::string text;
  for (int i = 1; i <= 60; ++i)
    text += "LINE " + std::to_string(100 + i).substr(1) + std::string(51, '.') + "\r\n";
  Running run(text);
  ASSERT_TRUE(run.start());
  Screen s = run.press("Enter");
  ASSERT_TRUE(at_page_prompt(s)) << s.dump();
  s = run.press("c");
  ASSERT_NE(s.row_text(7).find("LINE 17"), std::string::npos) << s.dump();

  c.make(run.dir.path());
  s = run.press("c");
  if (c.next_page_row7) {
    EXPECT_NE(s.row_text(7).find(c.next_page_row7), std::string::npos) << s.dump();
  }
  // Out of the viewer, whatever it showed; the reload meets the command file.
  while (at_page_prompt(s)) s = run.press("q");
  EXPECT_TRUE(menu_on(s, c.menu_first_name)) << s.dump();
  run.expect_terminal_untouched();
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, ChangedUnderfoot,
    ::testing::Values(
        // The open file keeps the data it had; a truncated one ends where
        // its read-ahead ended.
        Change{"ViewedFileDeleted", delete_viewed, "LINE 33", "View"},
        Change{"ViewedFileReplaced", replace_viewed, "LINE 33", "View"},
        Change{"ViewedFileTruncated", truncate_viewed, nullptr, "View"},
        // The reload finds no file, an empty one (which leaves the slots
        // as they were), or the new one.
        Change{"CommandFileDeleted", delete_command_file, "LINE 33", "FIX ERROR"},
        Change{"CommandFileTruncated", truncate_command_file, "LINE 33", "View"},
        Change{"CommandFileReplaced", replace_command_file, "LINE 33", "Fresh entry"}),
    [](const ::testing::TestParamInfo<Change>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Standard input that is not the terminal

struct Input {
  const char* name;
  const char* before;  // shell text around the program's name
  const char* after;
};

void PrintTo(const Input& i, std::ostream* os) { *os << i.name; }

class EndOfInput : public ::testing::TestWithParam<Input> {};

TEST_P(EndOfInput, EndsQuietlyWithTheTerminalGivenBack) {
  TempDir dir;
  dir.write_file("LORAMENU.CMD", crlf("View,DATA.TXT,2\n"));
  dir.write_file("DATA.TXT", numbered_lines(40, "LINE "));
  SessionOptions options;
  options.command = GetParam().before + shell_quote(LORAMENU_BINARY) + GetParam().after;
  options.working_dir = dir.path();
  options.record_output = true;
  TmuxSession session(options);
  EXPECT_EQ(session.wait_exit(), 0);
  // No exit screen and no message: the last frame stays as it was.
  const Screen last = session.capture();
  EXPECT_EQ(last.row_text(1).find("VANTOLA"), std::string::npos) << last.dump();
  EXPECT_EQ(session.stty_after(), session.stty_before());
  EXPECT_EQ(session.tty_blocking_after(), true);
  EXPECT_TRUE(session.modes_restored());
  EXPECT_TRUE(follows_output_rule(session.output_bytes()));
  EXPECT_TRUE(session.wait_no_leftovers());
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, EndOfInput,
    ::testing::Values(Input{"Closed", "", " <&-"}, Input{"DevNull", "", " </dev/null"},
                      Input{"PipeEndingInAnEscape", "printf '\\033[' | ", ""},
                      // RETURN opens the document, ESC and [ turn two pages,
                      // and the input ends at the last page's prompt.
                      Input{"PipeEndingInTheViewer", "printf '\\r\\033[' | ", ""}),
    [](const ::testing::TestParamInfo<Input>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace loramenu::testing
