// The break and redirected standard input with the real program on a real
// terminal: Ctrl+C at a prompt, SIGINT as the break key, the wait for a key
// before the program gives the terminal back, and keys taken from a pipe
// while the arrows still come from the terminal.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string>

#include "e2e/menu_screen_checks.hpp"

namespace loramenu::testing {
namespace {

constexpr const char* any_key_text = "Hit any key to return to system";

::testing::AssertionResult to_about_panel(TmuxSession& session) {
  if (auto ok = wait_menu_on(session, 0); !ok) return ok;
  session.send_keys("Up");
  if (auto ok = wait_menu_on(session, 7); !ok) return ok;
  session.send_keys("Enter");
  return ::testing::AssertionSuccess();
}

// The program pauses before it takes the key that lets it go, and drops
// what came before; a key is pressed until one is taken.
std::optional<int> press_until_exit(TmuxSession& session) {
  for (int attempt = 0; attempt < 40; ++attempt) {
    session.send_keys("x");
    if (session.wait_until([&session](const Screen&) { return session.exited(); },
                           "the program to end", Timeout{150}))
      return session.wait_exit();
  }
  return session.wait_exit(Timeout{0});
}

::testing::AssertionResult terminal_given_back(TmuxSession& session) {
  if (session.stty_after() != session.stty_before())
    return ::testing::AssertionFailure()
           << "stty before: " << session.stty_before() << "\nstty after:  " << session.stty_after();
  if (session.tty_blocking_after() != true)
    return ::testing::AssertionFailure() << "the terminal was left non-blocking";
  return session.modes_restored();
}

TEST(BreakEndToEnd, CtrlCAtThePromptThenAKeyWithBothStreamsOnTheTerminal) {
  TempDir empty;
  TmuxSession session(program_in(empty));
  ASSERT_TRUE(to_about_panel(session));
  ASSERT_TRUE(wait_prompt(session, 21, 55));
  // Typed text with the cursor moved back into it: the break first puts the
  // cursor after the text.
  session.send_literal("abc");
  ASSERT_TRUE(wait_prompt(session, 21, 58));
  session.send_keys("Left");
  session.send_keys("Left");
  ASSERT_TRUE(wait_prompt(session, 21, 56));
  session.send_keys("C-c");

  ASSERT_TRUE(session.wait_for_text(22, any_key_text));
  const Screen waiting = session.capture();
  EXPECT_EQ(waiting.text_at(21, 55, 10), "abc*Break*") << waiting.dump();
  EXPECT_TRUE(rows_match(waiting, 22, any_key_text));
  EXPECT_FALSE(session.exited()) << "the program did not wait for a key";

  ASSERT_EQ(press_until_exit(session), 0);
  // Both texts stay, the panel behind them as it was, and the shell goes
  // on at the start of the next row.
  const Screen s = session.capture();
  EXPECT_EQ(s.text_at(21, 55, 10), "abc*Break*") << s.dump();
  EXPECT_TRUE(rows_match(s, 22, any_key_text));
  EXPECT_TRUE(span_is(s, 21, 25, about_prompt, 15, 4, true));
  EXPECT_EQ(s.text_at(7, 34, 17), "products include:") << s.dump();
  EXPECT_EQ(s.cursor_row, 23) << s.dump();
  EXPECT_EQ(s.cursor_col, 1) << s.dump();
  EXPECT_TRUE(s.cursor_visible);
  EXPECT_TRUE(terminal_given_back(session));
  EXPECT_TRUE(session.wait_no_leftovers());
}

TEST(BreakEndToEnd, CtrlCWithStandardOutputElsewhereEndsAtOnce) {
  TempDir dir;
  TmuxSession session(program_in(dir, "", " >out.txt"));
  ASSERT_TRUE(to_about_panel(session));
  ASSERT_TRUE(wait_prompt(session, 21, 55));
  session.send_keys("C-c");
  // No key is waited for: standard output is not the terminal.
  ASSERT_EQ(session.wait_exit(), 0);
  const Screen s = session.capture();
  EXPECT_EQ(s.text_at(21, 55, 7), "*Break*") << s.dump();
  EXPECT_EQ(s.row_text(22), std::string(80, ' ')) << s.dump();
  EXPECT_EQ(s.cursor_row, 21) << s.dump();
  EXPECT_EQ(s.cursor_col, 62) << s.dump();
  EXPECT_TRUE(s.cursor_visible);
  // The texts went to the terminal, none to standard output.
  EXPECT_EQ(read_file(dir.path() / "out.txt"), "");
  EXPECT_TRUE(terminal_given_back(session));
}

TEST(BreakEndToEnd, SigintAtTheMenuWaitsForTheNextPrompt) {
  TempDir empty;
  TmuxSession session(program_in(empty));
  ASSERT_TRUE(wait_menu_on(session, 0));
  const Screen menu = session.capture();
  const std::optional<pid_t> pid = session.program_pid();
  ASSERT_TRUE(pid);
  ASSERT_EQ(kill(*pid, SIGINT), 0);

  // Nothing shows and the menu goes on: the next move changes the letters
  // of the two names ("FIX ERROR" and "*") and nothing else.
  session.send_keys("Down");
  ASSERT_TRUE(wait_menu_on(session, 1));
  EXPECT_EQ(changed_cells(menu, session.capture()), "10:2-4 10:6-10 11:2-2");
  session.send_keys("Up");
  ASSERT_TRUE(wait_menu_on(session, 0));
  EXPECT_FALSE(session.exited());

  // The about panel is drawn in full, then its prompt acts on the break.
  ASSERT_TRUE(to_about_panel(session));
  ASSERT_TRUE(session.wait_for_text(22, any_key_text));
  const Screen s = session.capture();
  EXPECT_TRUE(span_is(s, 21, 25, about_prompt, 15, 4, true));
  EXPECT_EQ(s.text_at(21, 55, 7), "*Break*") << s.dump();
  EXPECT_EQ(s.text_at(20, 25, 12), "Registration") << s.dump();
  ASSERT_EQ(press_until_exit(session), 0);
  const Screen end = session.capture();
  EXPECT_EQ(end.text_at(21, 55, 7), "*Break*") << end.dump();
  EXPECT_TRUE(rows_match(end, 22, any_key_text));
  EXPECT_TRUE(terminal_given_back(session));
}

// The screen at the menu on slot 0 with no command file and nothing else
// drawn: the panel area and the rows below the help box blank.
::testing::AssertionResult only_the_menu(const Screen& s) {
  if (!highlighted(s, 0) || !slot_normal(s, 1) || !slot_normal(s, 7))
    return ::testing::AssertionFailure() << "not the menu on slot 0\n" << s.dump();
  for (int r = 6; r <= 22; ++r)
    if (s.text_at(r, 19, 62) != std::string(62, ' '))
      return ::testing::AssertionFailure() << "row " << r << " has more than the menu\n"
                                           << s.dump();
  for (int r = 24; r <= 25; ++r)
    if (s.row_text(r) != std::string(80, ' '))
      return ::testing::AssertionFailure() << "row " << r << " is not blank\n" << s.dump();
  return ::testing::AssertionSuccess();
}

TEST(RedirectedInputEndToEnd, TheEndOfAPipeEndsTheProgramQuietly) {
  // Each byte is a key of its own: the escape sequence of Down is three
  // keys that mean nothing to the menu.
  TempDir empty;
  TmuxSession session(program_in(empty, "printf 'x\\033[Bq' | "));
  ASSERT_EQ(session.wait_exit(), 0);
  const Screen s = session.capture();
  EXPECT_TRUE(only_the_menu(s));
  // The cursor is given back where the menu left the console's: after the
  // last name it wrote, on the row below slot 1.
  EXPECT_EQ(s.cursor_row, 12) << s.dump();
  EXPECT_EQ(s.cursor_col, 1) << s.dump();
  EXPECT_TRUE(s.cursor_visible);
  EXPECT_TRUE(terminal_given_back(session));
}

TEST(RedirectedInputEndToEnd, WhatTheMenuDoesNotReadIsLeftForTheCommand) {
  // The menu takes one byte, RETURN; the command it runs reads the rest.
  TempDir dir;
  dir.write_file("LORAMENU.CMD", "Copy,cat > got.txt,1\r\n");
  TmuxSession session(program_in(dir, "printf '\\rhello from stdin\\n' | "));
  ASSERT_EQ(session.wait_exit(), 0);
  EXPECT_EQ(read_file(dir.path() / "got.txt"), "hello from stdin\n");
  EXPECT_TRUE(terminal_given_back(session));
}

TEST(RedirectedInputEndToEnd, AReturnFromAPipeThenItsEndGiveTheFatalReport) {
  // RETURN on slot 0 (FIX ERROR) opens the notice; the end of input at its
  // prompt is error 62 there, which the error panel shows; the end again at
  // the panel's own prompt cannot be handled and ends the program.
  const std::string report =
      "Input past end of file in line 7070 of module LORAMENU at address 22C0:0D30";
  for (const bool to_file : {true, false}) {
    SCOPED_TRACE(to_file ? "standard output to a file" : "standard output on the terminal");
    TempDir dir;
    TmuxSession session(program_in(dir, "printf '\\r' | ", to_file ? " >out.txt" : ""));
    ASSERT_EQ(session.wait_exit(), 1);
    const Screen s = session.capture();
    EXPECT_TRUE(span_is(s, 8, 25, "* ERROR *", 15, 4, true));
    EXPECT_TRUE(span_is(s, 10, 25, "VANTOLA ERROR CODE  62 - 6240 ", 15, 4));
    EXPECT_TRUE(span_is(s, 13, 25, "CALL VANTOLA FOR ASSISTANCE", 15, 4));
    EXPECT_TRUE(span_is(s, 19, 25, "Hit RETURN to continue... ", 15, 4));
    if (to_file) {
      EXPECT_EQ(read_file(dir.path() / "out.txt"), "\r\n" + report + "\r\n");
      EXPECT_EQ(s.row_text(20).substr(0, 18), "  select command; ") << s.dump();
    } else {
      // From the cursor after the prompt: a line end, then the report.
      EXPECT_TRUE(rows_match(s, 20, report)) << s.dump();
      EXPECT_EQ(s.cursor_row, 21) << s.dump();
      EXPECT_EQ(s.cursor_col, 1) << s.dump();
    }
    // No key is waited for, since standard input is not the terminal.
    EXPECT_EQ(s.text_at(21, 1, 80).find(any_key_text), std::string::npos) << s.dump();
    EXPECT_TRUE(s.cursor_visible);
    EXPECT_TRUE(terminal_given_back(session));
  }
}

// A FIFO the test writes into as the program goes, held open for reading
// and writing so that the program's open does not wait for a writer.
class Fifo {
 public:
  explicit Fifo(const TempDir& dir) : path_(dir.path() / "keys") {
    if (mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("cannot open the FIFO");
  }
  ~Fifo() { close(); }
  Fifo(const Fifo&) = delete;
  Fifo& operator=(const Fifo&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void write(std::string_view bytes) {
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // The program sees the end of its input.
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

TEST(RedirectedInputEndToEnd, KeysFromAFifoArrowsFromTheTerminal) {
  TempDir dir;
  Fifo keys(dir);
  TmuxSession session(program_in(dir, "", " <keys"));
  ASSERT_TRUE(wait_menu_on(session, 0));

  // The arrows still come from the terminal; its other keys go nowhere, so
  // this RETURN does not open slot 7 and the next Down finds the menu.
  session.send_keys("Up");
  ASSERT_TRUE(wait_menu_on(session, 7));
  session.send_keys("Enter");
  session.send_keys("Down");
  ASSERT_TRUE(wait_menu_on(session, 0));
  session.send_keys("Up");
  ASSERT_TRUE(wait_menu_on(session, 7));

  // RETURN from the FIFO opens the about panel; its line editor reads the
  // FIFO too, a comma is refused and a plain RETURN taken.
  keys.write("\r");
  ASSERT_TRUE(wait_prompt(session, 21, 55));
  keys.write("a,b\r");
  ASSERT_TRUE(wait_prompt(session, 24, 31));
  const Screen redo = session.capture();
  EXPECT_EQ(redo.text_at(21, 55, 3), "a,b") << redo.dump();
  EXPECT_TRUE(span_is(redo, 23, 1, "Redo from start", 15, 4, true));
  keys.write("\r");
  ASSERT_TRUE(session.wait_until(
      [](const Screen& x) { return !x.cursor_visible && highlighted(x, 0) && slot_normal(x, 7); },
      "the menu on slot 0"));
  EXPECT_FALSE(session.exited());

  // The end of input at the menu ends the program without a word.
  keys.close();
  ASSERT_EQ(session.wait_exit(), 0);
  const Screen s = session.capture();
  EXPECT_TRUE(highlighted(s, 0)) << s.dump();
  for (int r = 7; r <= 21; ++r)
    EXPECT_TRUE(span_is(s, r, 20, std::string(59, ' '), 7, 0)) << "row " << r;
  EXPECT_TRUE(s.cursor_visible);
  EXPECT_TRUE(terminal_given_back(session));
}

}  // namespace
}  // namespace loramenu::testing
