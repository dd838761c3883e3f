/*
 * Drives the menu in a tmux pane and judges what it shows. The waits poll the session until a
 * screen, a highlighted slot, a file or a process appears, and report a timeout as an assertion
 * result that says what was awaited. Screens are compared cell by cell, and a mismatch is
 * described by its first differing cell. The error panel is first awaited and then checked on one
 * capture, so that a half-drawn panel is not judged.
 */
#include "e2e/action_screens.hpp"

#include <chrono>
#include <thread>

namespace loramenu::testing::actions {

namespace {

using Clock = std::chrono::steady_clock;
// The pause between two checks in eventually, which can therefore pass its deadline by about this
// much.
constexpr Timeout poll_interval{20};

}  // namespace

std::string command_file(const std::vector<std::string>& records) {
  std::string text;
  for (const std::string& record : records) text += record + "\r\n";
  return text;
}

// Built at run time during static initialisation, so initialisers of globals in other source files
// cannot count on it being set.
const std::filesystem::path sample_collection =
    std::filesystem::path(LORAMENU_SOURCE_DIR) / "examples" / "collection";

std::vector<std::vector<std::string>> sample_manual_pages() {
  const std::string manual = read_file(sample_collection / "MANUAL.DOC");
  std::vector<std::vector<std::string>> pages;
  for (std::size_t start = 0, line = 0; start < manual.size(); ++line) {
    std::size_t end = manual.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "the manual ends in CR LF";
    // A last line without CR LF has already failed the test but is still kept; start then lands
    // past the end and the loop stops.
    if (end == std::string::npos) end = manual.size();
    if (line % 16 == 0) pages.emplace_back();
    pages.back().push_back(manual.substr(start, end - start));
    start = end + 2;
  }
  EXPECT_GE(pages.size(), 3u) << "three pages at least";
  return pages;
}

SessionOptions program_using_sh(const TempDir& dir) {
  SessionOptions options = program_in(dir);
  // Replaces the prefix program_in may have set; the semicolon ends the command, so the program's
  // own command line can follow.
  options.prefix = "unset COMSPEC;";
  return options;
}

Screen start_menu(TmuxSession& session) {
  // The first frame is painted row by row, the last cell last; the cursor is
  // hidden once the menu polls.
  const auto ready = [](const Screen& s) {
    return s.at(25, 80).bg == 0 && highlighted(s, 0) && !s.cursor_visible;
  };
  // The function returns a Screen, so it cannot use ASSERT. After a timeout the failure is
  // recorded and the caller still gets the pane as it is.
  EXPECT_TRUE(session.wait_until(ready, "the first menu"));
  return session.capture();
}

bool same_cells(const Screen& a, const Screen& b, int first_row, int last_row) {
  // The widths must agree, but the heights need only reach last_row, so screens of different
  // height can match on the rows they share.
  if (a.cols() != b.cols() || a.rows() < last_row || b.rows() < last_row) return false;
  for (int r = first_row; r <= last_row; ++r)
    for (int c = 1; c <= a.cols(); ++c)
      if (!same_cell(a.at(r, c), b.at(r, c))) return false;
  return true;
}

namespace {

// Where two screens first differ, or nothing.
std::string first_difference(const Screen& actual, const Screen& expected, int first_row,
                             int last_row) {
  // Sizes are not compared here: both screens must cover these rows and the columns of expected.
  for (int r = first_row; r <= last_row; ++r)
    for (int c = 1; c <= expected.cols(); ++c)
      if (!same_cell(actual.at(r, c), expected.at(r, c)))
        return "first difference at row " + std::to_string(r) + " column " + std::to_string(c) +
               ": expected " + describe_cell(expected.at(r, c)) + ", found " +
               describe_cell(actual.at(r, c)) + "\n";
  return {};
}

}  // namespace

::testing::AssertionResult screens_match(const Screen& actual, const Screen& expected,
                                         int first_row, int last_row) {
  const std::string difference = first_difference(actual, expected, first_row, last_row);
  if (difference.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << difference << "found:\n"
                                       << actual.dump() << "expected:\n"
                                       << expected.dump();
}

::testing::AssertionResult wait_for_screen(TmuxSession& session, const Screen& expected,
                                           std::string_view what, Timeout timeout) {
  // The cursor's visibility is compared, its position is not.
  const ::testing::AssertionResult seen = session.wait_until(
      [&expected](const Screen& s) {
        return s.cursor_visible == expected.cursor_visible && same_cells(s, expected);
      },
      what, timeout);
  if (seen) return seen;
  // Taken after the last poll, so the screen may have changed since. If it matches by now, the
  // difference is empty and only the message of the wait remains.
  const Screen now = session.capture();
  std::string difference = first_difference(now, expected, 1, expected.rows());
  if (now.cursor_visible != expected.cursor_visible)
    difference += std::string("the cursor is ") + (now.cursor_visible ? "shown" : "hidden") + "\n";
  return ::testing::AssertionFailure() << difference << seen.message();
}

::testing::AssertionResult move_to_slot(TmuxSession& session, int slot) {
  // For slot 3 this sends three Downs and waits for slots 1, 2 and 3 in turn; for slot 0 it sends
  // nothing and succeeds. The starting slot is not checked.
  for (int next = 1; next <= slot; ++next) {
    session.send_keys("Down");
    ::testing::AssertionResult moved =
        session.wait_until([next](const Screen& s) { return highlighted(s, next); },
                           "slot " + std::to_string(next) + " highlighted");
    if (!moved) return moved;
  }
  return ::testing::AssertionSuccess();
}

// The expected lines carry no trailing blanks, because the text found on the screen is trimmed
// before the comparison.
const MessageLines interpreter_lines = {
    "File problem...COMMAND.COM must be", "in same directory as LORAMENU. Copy",
    "from MS/DOS directory.", "EXAMPLE: A>COPY C:\\MSDOS\\COMMAND.COM A:"};
const MessageLines file_lines = {"File problem...check files on", "disk and their paths.",
                                 "Check controller, or space.", "Check for missing files."};
const MessageLines disk_lines = {"Disk drive problem...check disk", "and drive.",
                                 "Protection, media or connections", "Check disk drive door."};
// The empty lines are compared too, so text left on those rows is an error.
const MessageLines other_lines = {"CALL VANTOLA FOR ASSISTANCE", "", "", ""};

::testing::AssertionResult wait_for_error_panel(TmuxSession& session, int number, int location,
                                                const MessageLines& lines) {
  constexpr std::string_view prompt = "Hit RETURN to continue... ";
  // The prompt has 26 characters, its last blank included, so a cursor waiting right after it
  // stands in column 51.
  constexpr int prompt_end = 25 + static_cast<int>(prompt.size());
  ::testing::AssertionResult shown = session.wait_until(
      [](const Screen& s) {
        // The title alone could be seen while the rest is still being drawn; the visible cursor
        // behind the prompt marks the panel as ready for RETURN.
        return s.text_at(10, 25, 18) == "VANTOLA ERROR CODE" && s.cursor_visible &&
               s.cursor_row == 19 && s.cursor_col == prompt_end;
      },
      "the error panel waiting for RETURN");
  if (!shown) return shown;
  const Screen s = session.capture();

  // Collects the faults of all the checks below, so one failure reports them together.
  std::string wrong;
  // Only the first cell that is not red is named. That relies on this check running first, while
  // wrong is still empty.
  for (int r = 7; r <= 21; ++r)
    for (int c = 20; c <= 78; ++c)
      if (s.at(r, c).bg != 4 && wrong.empty())
        wrong = "the panel is not red at row " + std::to_string(r) + " column " +
                std::to_string(c) + "\n";
  wrong += span_difference(s, 8, 25, "* ERROR *", 15, 4, true);
  // For number 62 and location 6240 this gives "VANTOLA ERROR CODE  62 - 6240 ", with the blank at
  // the end checked as well.
  const std::string code =
      "VANTOLA ERROR CODE  " + std::to_string(number) + " - " + std::to_string(location) + " ";
  wrong += span_difference(s, 10, 25, code, 15, 4, false);
  // The fourth line stands apart, on row 17. The 54 columns read from column 25 reach column 78,
  // the right edge of the red area.
  constexpr int rows[4] = {13, 14, 15, 17};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string found = trim_right(s.text_at(rows[i], 25, 54));
    if (found != lines[i])
      wrong += "row " + std::to_string(rows[i]) + ": expected \"" + lines[i] + "\", found \"" +
               found + "\"\n";
  }
  if (s.text_at(19, 25, static_cast<int>(prompt.size())) != prompt)
    wrong += "no prompt on row 19\n";
  if (wrong.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "error panel for " << number << " at " << location << ":\n"
         << wrong << s.dump();
}

::testing::AssertionResult eventually(const std::function<bool()>& condition, std::string_view what,
                                      Timeout timeout) {
  // The steady clock is not moved by changes to the system time. The condition is tested before
  // the deadline, so it runs at least once and a late success still counts.
  const auto deadline = Clock::now() + timeout;
  while (!condition()) {
    if (Clock::now() > deadline)
      return ::testing::AssertionFailure()
             << "timed out after " << timeout.count() << " ms waiting for " << what;
    std::this_thread::sleep_for(poll_interval);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult wait_for_file(const std::filesystem::path& file, Timeout timeout) {
  return eventually(
      [&file] {
        // With an error code, exists returns false on a failure instead of throwing, and the file
        // is simply looked for again.
        std::error_code ec;
        return std::filesystem::exists(file, ec);
      },
      file.string() + " to exist", timeout);
}

// A snapshot: a process listed here may have ended by the time its pid is used.
std::vector<pid_t> processes_named(const TmuxSession& session, std::string_view comm) {
  std::vector<pid_t> found;
  for (pid_t pid : session.leftover_processes())
    if (command_name(pid) == comm) found.push_back(pid);
  return found;
}

::testing::AssertionResult wait_for_process(const TmuxSession& session, std::string_view comm,
                                            Timeout timeout) {
  // The processes are listed anew at each poll, so one that starts and ends between two polls is
  // missed.
  return eventually([&] { return !processes_named(session, comm).empty(); },
                    "a process named " + std::string(comm), timeout);
}

}  // namespace loramenu::testing::actions
