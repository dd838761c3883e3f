/*
 * Runs a program in a tmux server of its own and reads back its screen, terminal modes and output.
 * A session writes a shell wrapper into its control directory and starts tmux on a socket there;
 * later questions go to the server as short client calls under a deadline. The wrapper leaves
 * marker files (started, status, done) which the waiting methods poll. Captured text goes through
 * parse_capture into a Screen, which the matchers compare with expected blocks. A guard process,
 * started before the server, does the clean-up once the test's end of its pipe closes.
 */
#include "e2e/tmux_driver.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "support/sgr.hpp"

extern char** environ;

namespace loramenu::testing {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Pause between two looks in the waiting loops; a wait can overrun its timeout by about this much
// plus one tmux call.
constexpr Timeout poll_interval{20};
// One tmux client call; the server answers in milliseconds, so this only
// bounds a wedged server.
constexpr Timeout tmux_call_timeout{15000};
// One fixed name serves every session, since each has its own server on its own socket.
constexpr const char* session_name = "e2e";
// The wrapper exports this with the control directory's path as value. Children inherit it, so
// tagged_processes() finds them even when their parent has died and they hang elsewhere in the
// process tree.
constexpr const char* tag_variable = "LORAMENU_E2E_TAG";
// Sanitizer logs in the control directory: this name, a dot and the pid.
constexpr const char* sanitizer_log = "sanitizer";
#ifdef LORAMENU_SANITIZED
// Variable and settings. start() puts them after whatever the environment already holds for that
// variable, then adds the log path.
constexpr std::pair<const char*, const char*> sanitizer_options[] = {
    {"ASAN_OPTIONS", "abort_on_error=1:halt_on_error=1"},
    {"UBSAN_OPTIONS", "abort_on_error=1:halt_on_error=1:print_stacktrace=1"},
    {"TSAN_OPTIONS", "abort_on_error=1:halt_on_error=1"},
};
#endif

// status is the exit code, or 128 plus the signal number when a signal ended the process.
struct ProcessResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Quotes each argument, so a command from an error message can be pasted into a shell as it
// stands.
std::string describe(const std::vector<std::string>& argv) {
  std::string text;
  for (const std::string& arg : argv) {
    if (!text.empty()) text += ' ';
    text += shell_quote(arg);
  }
  return text;
}

// Runs argv with stdin from /dev/null and both outputs captured; kills the
// process (and only it) when it overruns the deadline.
ProcessResult run_process(const std::vector<std::string>& argv, Timeout timeout) {
  // The pipe ends are close-on-exec, so the child keeps just the copies that dup2 makes on 1 and
  // 2, which do not carry the flag. A stray write end in another process would hold back the end
  // of file the loop below waits for.
  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category());
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    // close() may overwrite errno, so the reason is saved first.
    const int e = errno;
    close(out_pipe[0]);
    close(out_pipe[1]);
    throw std::system_error(e, std::generic_category());
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);

  // The pointers borrow from argv, which outlives the spawn; the const_cast is there because the
  // call takes char* without writing through it.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  pid_t pid = -1;
  // posix_spawnp returns the error number instead of setting errno, hence strerror(spawned) below.
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's own write ends must be closed before reading, or the pipes never reach end of
  // file and each call would run into its timeout.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (spawned != 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    throw std::runtime_error("cannot start " + describe(argv) + ": " + std::strerror(spawned));
  }

  ProcessResult result;
  const auto deadline = Clock::now() + timeout;
  // Both pipes are watched together. Reading one to its end first could lock up: the child would
  // block on the other once that pipe is full.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_fds = 2;
  bool timed_out = false;
  while (open_fds > 0) {
    // The cast cuts to whole milliseconds, so less than one left counts as timed out. The check
    // also keeps a negative value from poll(), which would take it as no limit.
    const auto left = std::chrono::duration_cast<Timeout>(deadline - Clock::now()).count();
    if (left <= 0) {
      timed_out = true;
      break;
    }
    const int ready = poll(fds, 2, static_cast<int>(left));
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // poll() skips an entry whose descriptor is negative. Any event counts, not just POLLIN: a
      // hang-up without data must reach read() too, which then reports the end of file.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // End of file or a real error retires this pipe; an interrupted read leaves it for the
        // next round.
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  // Still open here only after a timeout or a failed poll().
  for (pollfd& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  // Must come before waitpid(), which would otherwise block on the process that hangs.
  if (timed_out) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Thrown only after the process has been reaped and the pipes closed, so a timeout leaves
  // neither a zombie nor descriptors behind.
  if (timed_out)
    throw std::runtime_error("tmux did not answer within " + std::to_string(timeout.count()) +
                             " ms: " + describe(argv));
  // The shell's own convention: a process killed by signal 9 gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// A process in a session of its own that waits for the read end of a pipe to
// close, then runs the command. The test keeps the write end: however the
// test ends, a crash or a kill included, the kernel closes it and the
// command cleans up after it.
pid_t spawn_guard(const std::string& command, int& keep_fd) {
  // Close-on-exec matters for the write end: a child spawned later that inherited a copy would
  // keep the pipe open, and the guard would go on waiting after the test had let go.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Out of the test's process group, so a kill aimed at the group spares it.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  // Nothing is written to the pipe, so read returns at end of file, and with a failure status;
  // that is why a semicolon and not && leads to the command.
  const std::string script = "read unused; " + command;
  char* argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                  const_cast<char*>(script.c_str()), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // From here the guard alone holds the read end.
  close(fds[0]);
  if (spawned != 0) {
    close(fds[1]);
    throw std::runtime_error(std::string("cannot start the guard: ") + std::strerror(spawned));
  }
  // Set only on success. The caller owns the descriptor, and closing it is what sets the command
  // off; the returned pid is the caller's to reap.
  keep_fd = fds[1];
  return pid;
}

// tmux takes an argument ending in ';' as the end of a command.
std::string escape_separator(std::string_view arg) {
  // Only a semicolon at the very end needs the backslash: "a;" becomes "a\;" while "a;b" stays as
  // it is. The bare ";" arguments in start() and capture() do not come through here, because there
  // they are meant as separators.
  std::string text(arg);
  if (!text.empty() && text.back() == ';') text.insert(text.size() - 1, "\\");
  return text;
}

// The error_code overload does not throw; a path that cannot be looked up counts as absent.
bool file_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// Takes off the newline that ends a tmux reply or a marker file, and the blanks that pad a screen
// row.
std::string trim_right(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

// A final newline adds no empty line: "a\nb\n" gives two lines, "a\n\n" gives "a" and an empty
// one, and empty text gives none.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      if (start < text.size()) lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A block written as a raw string: the first newline only starts the block.
std::vector<std::string> block_lines(std::string_view block) {
  // Just one newline goes, so blank rows after it still count: "\nab\n\ncd" gives "ab", an empty
  // row and "cd".
  if (!block.empty() && block.front() == '\n') block.remove_prefix(1);
  return split_lines(block);
}

// The processes are the entries of /proc whose names are all digits. A process may be gone by the
// time its pid is used, so callers must cope with files that have vanished.
std::vector<pid_t> process_ids() {
  std::vector<pid_t> pids;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() ||
        !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    pids.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return pids;
}

std::optional<pid_t> parent_of(pid_t pid) {
  // After the last ')' come the state and then the parent: "12 (a) b) S 7 ..." yields S and 7. A
  // process that has ended reads as empty text and gives nullopt.
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  // The command name sits in parentheses and may hold anything, ')' too.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(stat.substr(close + 1));
  std::string state;
  long parent = 0;
  if (!(rest >> state >> parent)) return std::nullopt;
  if (state == "Z") return std::nullopt;  // already dead, only not reaped
  return static_cast<pid_t>(parent);
}

// Direct children only, found by a pass over the whole of /proc. Zombies drop out because
// parent_of() gives nullopt for them, which equals no pid.
std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> children;
  for (pid_t pid : process_ids())
    if (parent_of(pid) == parent) children.push_back(pid);
  return children;
}

// Unlike split_lines() this keeps an empty part at the end: "a=1", a NUL, "b=2" and a NUL give
// three parts, the last one empty.
std::vector<std::string> split(std::string_view text, char by) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(by, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

// Code points that take no column of their own: combining marks, variation selectors and the
// zero-width joiner. parse_capture() adds them to the cell before; a cell for each would push the
// rest of the row to the right.
bool is_combining(unsigned long cp) {
  return (cp >= 0x300 && cp <= 0x36F) || (cp >= 0x20D0 && cp <= 0x20FF) ||
         (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0x200D;
}

// The three leading spaces match the label numbered() puts before a row, two digits and a bar, so
// the digits stand over their columns. Column 20 shows 2 above 0, and column 120 does so too,
// since the hundreds are dropped.
std::string ruler(int cols) {
  std::string tens = "   ";
  std::string units = "   ";
  for (int c = 1; c <= cols; ++c) {
    tens += c % 10 == 0 ? static_cast<char>('0' + (c / 10) % 10) : ' ';
    units += static_cast<char>('0' + c % 10);
  }
  return tens + "\n" + units + "\n";
}

// Row 7 becomes " 7|text|"; the closing bar makes blanks at the end of a row visible.
std::string numbered(int row, const std::string& line) {
  std::string label = std::to_string(row);
  if (label.size() < 2) label.insert(0, " ");
  return label + "|" + line + "|\n";
}

::testing::AssertionResult compare_block(const Screen& screen, int first_row,
                                         const std::vector<std::string>& actual,
                                         const std::vector<std::string>& expected,
                                         std::string_view kind) {
  // A different number of rows is a mismatch even when the rows both sides have are equal.
  bool same = actual.size() == expected.size();
  for (std::size_t i = 0; same && i < actual.size(); ++i) same = actual[i] == expected[i];
  if (same) return ::testing::AssertionSuccess();
  std::string report = std::string(kind) + " differs from row " + std::to_string(first_row) +
                       " on ('>' marks a differing row):\n";
  // Runs to the longer of the two, so a row that one side lacks is shown as "<no row>" instead of
  // being left out.
  const std::size_t n = std::max(actual.size(), expected.size());
  for (std::size_t i = 0; i < n; ++i) {
    // The conditional yields a temporary string, which the const reference keeps alive to the end
    // of the loop body.
    const std::string& want = i < expected.size() ? expected[i] : std::string("<no row>");
    const std::string& got = i < actual.size() ? actual[i] : std::string("<no row>");
    const char mark = want == got ? ' ' : '>';
    const int row = first_row + static_cast<int>(i);
    report += std::string(1, mark) + " expected " + numbered(row, want);
    report += std::string(1, mark) + " actual   " + numbered(row, got);
  }
  return ::testing::AssertionFailure() << report << "\nwhole screen:\n" << screen.dump();
}

}  // namespace

// ---------------------------------------------------------------------------
// Screen

char colour_letter(int colour) {
  // Indexed in the VGA's colour order, where 1 is blue and 4 is red: 12 gives 'R', bright red. -1
  // stands for the terminal's default colour, and a number outside 0 to 15 shows as '?'.
  constexpr const char* letters = "kbgcrmywKBGCRMYW";
  if (colour == -1) return '.';
  if (colour >= 0 && colour < 16) return letters[colour];
  return '?';
}

// Cells start with Cell's own defaults, and parse_capture() leaves them so wherever the capture
// has no text.
Screen::Screen(int cols, int rows)
    : cols_(cols), rows_(rows), cells_(static_cast<std::size_t>(cols * rows)) {}

// Rows and columns count from 1, as in terminal sequences. On 80 columns, row 2 column 3 is index
// 1 * 80 + 2 = 82. A position off the screen throws instead of reading a neighbouring cell.
const Cell& Screen::at(int row, int col) const {
  if (row < 1 || row > rows_ || col < 1 || col > cols_)
    throw std::out_of_range("no cell at row " + std::to_string(row) + ", column " +
                            std::to_string(col));
  return cells_[static_cast<std::size_t>((row - 1) * cols_ + (col - 1))];
}

// Goes through the const overload so that the bounds check stands in one place; casting const away
// is allowed because this object is not const here.
Cell& Screen::at(int row, int col) {
  return const_cast<Cell&>(static_cast<const Screen&>(*this).at(row, col));
}

std::string Screen::row_text(int row) const { return text_at(row, 1, cols_); }

// Stops at the right edge, so a length that is too long gives shorter text; a row or column off
// the screen is left to at(), which throws. The length counts cells, not bytes, as a glyph may
// take several bytes.
std::string Screen::text_at(int row, int col, int length) const {
  std::string text;
  for (int c = col; c < col + length && c <= cols_; ++c) text += at(row, c).glyph;
  return text;
}

// Both rows are included; a last row before the first gives no lines.
std::vector<std::string> Screen::picture(int first_row, int last_row,
                                         const std::function<char(const Cell&)>& letter) const {
  std::vector<std::string> lines;
  for (int r = first_row; r <= last_row; ++r) {
    std::string line;
    for (int c = 1; c <= cols_; ++c) line += letter(at(r, c));
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Screen::picture(int first_row, int last_row, Layer layer) const {
  return picture(first_row, last_row, [layer](const Cell& cell) {
    switch (layer) {
      case Layer::Foreground: return colour_letter(cell.fg);
      case Layer::Background: return colour_letter(cell.bg);
      // Leaves the switch for the return below it, which draws 'B' or '.'.
      case Layer::Blink: break;
    }
    return cell.blink ? 'B' : '.';
  });
}

std::string Screen::dump() const {
  std::string text = "screen " + std::to_string(cols_) + " x " + std::to_string(rows_) +
                     ", cursor at row " + std::to_string(cursor_row) + " column " +
                     std::to_string(cursor_col) + (cursor_visible ? ", shown" : ", hidden") + "\n";
  // Without rows there is nothing to draw a ruler over.
  if (rows_ == 0) return text;
  text += "text:\n" + ruler(cols_);
  for (int r = 1; r <= rows_; ++r) text += numbered(r, row_text(r));
  text += "background (k b g c r m y w = 0-7, capitals 8-15, . default):\n";
  const std::vector<std::string> bg = picture(1, rows_, Layer::Background);
  for (int r = 1; r <= rows_; ++r) text += numbered(r, bg[static_cast<std::size_t>(r - 1)]);
  text += "foreground:\n";
  const std::vector<std::string> fg = picture(1, rows_, Layer::Foreground);
  for (int r = 1; r <= rows_; ++r) text += numbered(r, fg[static_cast<std::size_t>(r - 1)]);
  const std::vector<std::string> blink = picture(1, rows_, Layer::Blink);
  // The blink picture is added only when some cell blinks, to keep the usual report short.
  if (std::any_of(blink.begin(), blink.end(),
                  [](const std::string& line) { return line.find('B') != std::string::npos; })) {
    text += "blink:\n";
    for (int r = 1; r <= rows_; ++r) text += numbered(r, blink[static_cast<std::size_t>(r - 1)]);
  }
  return text;
}

// Reads tmux's text with escape sequences, one line for each row. Each glyph goes into the next
// cell with the pen's colours at that moment, and sequences only move the pen or are skipped.
Screen parse_capture(std::string_view capture, int cols, int rows) {
  Screen screen(cols, rows);
  // Kept from one line to the next: a colour set in one row holds in the following rows until a
  // sequence changes it.
  Pen pen;
  const std::vector<std::string> lines = split_lines(capture);
  for (int r = 1; r <= rows && r <= static_cast<int>(lines.size()); ++r) {
    const std::string& line = lines[static_cast<std::size_t>(r - 1)];
    int col = 0;  // the last cell written
    std::size_t i = 0;
    while (i < line.size()) {
      const auto byte = static_cast<unsigned char>(line[i]);
      if (byte == 0x1b) {
        if (i + 1 < line.size() && line[i + 1] == '[') {
          // A control sequence runs to its first byte from 0x40 to 0x7e.
          std::size_t end = i + 2;
          while (end < line.size() && !(line[end] >= 0x40 && line[end] <= 0x7e)) ++end;
          // Only 'm' changes the pen. For ESC [ 1 ; 3 1 m starting at i = 0, end is 6 and the four
          // characters "1;31" go to apply_sgr().
          if (end < line.size() && line[end] == 'm')
            apply_sgr(pen, std::string_view(line).substr(i + 2, end - i - 2));
          // With no final byte, end is the length of the line, so i passes it and the row is
          // finished.
          i = end + 1;
        } else if (i + 1 < line.size() && line[i + 1] == ']') {
          // An OSC string ends at BEL, one byte, or at ESC and a backslash, two bytes; its text
          // must not land in the cells.
          std::size_t end = i + 2;
          while (end < line.size() && line[end] != '\a' &&
                 !(line[end] == 0x1b && end + 1 < line.size() && line[end + 1] == '\\'))
            ++end;
          i = end + (end < line.size() && line[end] == 0x1b ? 2 : 1);
        } else {
          i += 2;
        }
        continue;
      }
      std::size_t length = 1;
      unsigned long cp = byte;
      // The first byte of a UTF-8 character tells its length and gives the top bits; each byte
      // after it adds six. The bytes e2 96 88 start from 2, then become 0x96 and finally 0x2588,
      // the full block.
      if (byte >= 0xf0) {
        length = 4;
        cp = byte & 0x07u;
      } else if (byte >= 0xe0) {
        length = 3;
        cp = byte & 0x0fu;
      } else if (byte >= 0xc0) {
        length = 2;
        cp = byte & 0x1fu;
      }
      // A character cut off by the end of the line takes just the bytes that are there.
      length = std::min(length, line.size() - i);
      for (std::size_t k = 1; k < length; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3fu);
      const std::string glyph = line.substr(i, length);
      i += length;
      // At the start of a row there is no cell to join, so the mark then gets one of its own.
      if (is_combining(cp) && col > 0) {
        screen.at(r, col).glyph += glyph;
        continue;
      }
      // Text past the last column is dropped; at() would throw on it.
      if (++col > cols) break;
      Cell& cell = screen.at(r, col);
      cell.glyph = glyph;
      cell.fg = pen.fg;
      cell.bg = pen.bg;
      cell.blink = pen.blink;
      cell.bold = pen.bold;
      cell.reverse = pen.reverse;
    }
  }
  return screen;
}

::testing::AssertionResult rows_match(const Screen& screen, int first_row, std::string_view block) {
  // Blanks at the end of a row are trimmed on both sides, so an expected block need not be padded
  // to the screen's width, and coloured blanks there go unnoticed; the pictures are for those.
  const std::vector<std::string> expected_raw = block_lines(block);
  std::vector<std::string> expected;
  std::vector<std::string> actual;
  for (std::size_t i = 0; i < expected_raw.size(); ++i) {
    expected.push_back(trim_right(expected_raw[i]));
    const int row = first_row + static_cast<int>(i);
    actual.push_back(row <= screen.rows() ? trim_right(screen.row_text(row)) : "<no row>");
  }
  return compare_block(screen, first_row, actual, expected, "text");
}

::testing::AssertionResult picture_matches(const Screen& screen, int first_row,
                                           const std::function<char(const Cell&)>& letter,
                                           std::string_view block) {
  const std::vector<std::string> expected = block_lines(block);
  // Cut at the bottom of the screen, so a block that reaches past it fails as a mismatch and not
  // as an exception. A four-row block from row 23 of 25 gives min(25, 26) = 25, three rows against
  // four.
  const int last_row = std::min(screen.rows(), first_row + static_cast<int>(expected.size()) - 1);
  return compare_block(screen, first_row, screen.picture(first_row, last_row, letter), expected,
                       "picture");
}

::testing::AssertionResult picture_matches(const Screen& screen, int first_row, Layer layer,
                                           std::string_view block) {
  const std::vector<std::string> expected = block_lines(block);
  const int last_row = std::min(screen.rows(), first_row + static_cast<int>(expected.size()) - 1);
  const char* name = layer == Layer::Foreground   ? "foreground"
                     : layer == Layer::Background ? "background"
                                                  : "blink";
  return compare_block(screen, first_row, screen.picture(first_row, last_row, layer), expected,
                       name);
}

// ---------------------------------------------------------------------------
// Files

TempDir::TempDir() {
  fs::path base = fs::temp_directory_path();
  // A tmux socket path must fit in sockaddr_un; a long TMPDIR would not.
  if (base.string().size() > 60) base = "/tmp";
  // mkdtemp fills in the X's in place, so pattern then holds the real name. A base of 60 bytes, 20
  // for this name with its slash and 5 for "/sock" make 85, below the 108 that Linux allows a
  // socket path.
  std::string pattern = (base / "loramenu-e2e-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error_code the removal does not throw for a file system error, which would end the
  // test run from inside a destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
  // Something still writing into it (a late pipe-pane cat) can make the
  // first attempt fail on a directory that just gained an entry.
  if (ec) fs::remove_all(path_, ec);
}

// The name should be relative, for an absolute one would replace path_ when joined. It may hold
// directories, which are made as needed, and an existing file is overwritten.
fs::path TempDir::write_file(std::string_view name, std::string_view bytes) const {
  const fs::path file = path_ / fs::path(name);
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file;
}

fs::path TempDir::make_dir(std::string_view name) const {
  const fs::path dir = path_ / fs::path(name);
  fs::create_directories(dir);
  return dir;
}

// Expects bare newlines: "a\r\n" would come out with two carriage returns.
std::string crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Inside single quotes the shell takes everything literally except the quote itself, so that one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. Empty text
// gives '', still one argument.
std::string shell_quote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// A file that cannot be opened reads as empty. The /proc readers rely on this, as a process can
// vanish between the listing and the read, but a caller cannot tell a missing file from an empty
// one.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// ---------------------------------------------------------------------------
// Session

TmuxSession::TmuxSession(SessionOptions options)
    : options_(std::move(options)), cols_(options_.cols), rows_(options_.rows) {
  // A socket in the session's own directory keeps its server apart from those of other tests and
  // of the user.
  socket_ = control_.path() / "sock";
  // The directory's name is unique, so the tag is too.
  tag_ = control_.path().string();
  // Started before the server, so even a failure halfway through start() gets cleaned up. The
  // timeout keeps a server that hangs from holding back the removal of the directories.
  guard_pid_ = spawn_guard("timeout 10 tmux -S " + shell_quote(socket_.string()) +
                               " kill-server; rm -rf " + shell_quote(control_.path().string()) +
                               " " + shell_quote(default_work_.path().string()),
                           guard_fd_);
  try {
    start();
  } catch (...) {
    // A destructor does not run for an object whose constructor threw, so the guard has to be let
    // go here.
    stop();
    throw;
  }
}

TmuxSession::~TmuxSession() { stop(); }

std::string TmuxSession::tmux(std::vector<std::string> args) {
  // -f /dev/null keeps the user's tmux configuration out, and -u makes the client use UTF-8
  // whatever the locale says.
  std::vector<std::string> argv = {"tmux", "-S", socket_.string(), "-f", "/dev/null", "-u"};
  argv.insert(argv.end(), args.begin(), args.end());
  const ProcessResult result = run_process(argv, tmux_call_timeout);
  if (result.status != 0)
    throw std::runtime_error("tmux failed (status " + std::to_string(result.status) +
                             "): " + describe(argv) + "\n" + result.err);
  return result.out;
}

void TmuxSession::start() {
  const fs::path work = options_.working_dir.empty() ? default_work_.path() : options_.working_dir;
  // Checked up front to give a clear error; otherwise the wrapper's cd would fail inside the pane
  // and the session would end unexplained.
  if (!fs::is_directory(work)) throw std::runtime_error("no such directory: " + work.string());
  const fs::path& c = control_.path();
  auto at = [&c](const char* name) { return shell_quote((c / name).string()); };

  // The wrapper catches the terminal's signals (a caught signal is reset to
  // its default in the program, an ignored one would not be) so that a C-c
  // meant for the program cannot end the wrapper before it has written what
  // it saw.
  std::string script = "trap : INT QUIT TSTP\n";
  script += "cd " + shell_quote(work.string()) + " || exit 1\n";
  // Exported before the program starts, because /proc shows the environment a process was started
  // with. The wrapper shell itself therefore does not show the tag until it becomes the sleep at
  // the end.
  script += std::string(tag_variable) + "=" + shell_quote(tag_) + "; export " + tag_variable + "\n";
  // Values are quoted but names go in as they are, so a name must be a valid shell variable name.
  for (const auto& [name, value] : options_.environment)
    script += name + "=" + shell_quote(value) + "; export " + name + "\n";
#ifdef LORAMENU_SANITIZED
  // A sanitizer report ends the program at once, through its crash path so
  // that the terminal is given back, and goes to this session's log instead
  // of over the screen; stop() fails the test with it.
  for (const auto& [name, extra] : sanitizer_options) {
    // Settings already in the test's environment come first and ours after the colon, so the two
    // are joined rather than one replacing the other.
    const char* given = std::getenv(name);
    const std::string value = std::string(given && *given ? given + std::string(":") : "") + extra +
                              ":log_path=" + (c / sanitizer_log).string();
    script += std::string(name) + "=" + shell_quote(value) + "; export " + name + "\n";
  }
#endif
  script += "stty -g >" + at("stty.before") + " 2>&1\n";
  // Written after the first stty has ended. That one was a child of the wrapper too, and
  // program_pid() could have taken it for the program.
  script += ": >" + at("started") + "\n";
  // Prefix and command are not quoted, because the shell is meant to parse them; callers quote the
  // parts that need it.
  script += options_.prefix + " " + options_.command + "\n";
  // Must directly follow the program, since the next command would replace $?.
  script += "echo $? >" + at("status") + "\n";
  script += "stty -g >" + at("stty.after") + " 2>&1\n";
  // The open file's flags, in octal, as the shell that goes on would see them.
  script += "grep '^flags' /proc/self/fdinfo/0 >" + at("tty.flags") + " 2>&1\n";
  // Comes after the other results, so whoever sees this file can read status, stty.after and
  // tty.flags in full.
  script += ": >" + at("done") + "\n";
  // Keeps the pane alive, so the last screen and the modes can still be read after the program has
  // ended. exec keeps the process id, so pane_pid_ stays right.
  script += "exec sleep 3600\n";
  control_.write_file("run.sh", script);

  // The bare ";" entries separate tmux commands within one client call. With the status line off,
  // the pane gets all the rows asked for. exec makes the wrapper the pane's own process, so the
  // program is its direct child.
  std::vector<std::string> args = {
      "new-session", "-d", "-s", session_name, "-x", std::to_string(cols_), "-y",
      std::to_string(rows_), "exec /bin/sh " + at("run.sh"), ";", "set", "-g", "status", "off", ";",
      // Set before the first session, this crashes tmux 3.3a.
      "set", "-g", "window-size", "manual"};
  // The output.closed marker is made when cat has seen the end of the pipe and finished;
  // output_bytes() waits for it.
  if (options_.record_output) {
    // In the same call as new-session, or the first bytes are missed.
    args.insert(args.end(), {";", "pipe-pane", "-O", "-t", session_name,
                             "cat >>" + at("output") + "; : >" + at("output.closed")});
  }
  // Set before the call, because tmux may fail after the server is up, and stop() must then still
  // look for tagged processes.
  server_started_ = true;
  tmux(args);
  pane_pid_ = static_cast<pid_t>(
      std::stol(tmux({"display-message", "-p", "-t", session_name, "#{pane_pid}"})));
}

void TmuxSession::stop() {
  // A closed guard marks a stopped session, so a second call does nothing.
  if (guard_fd_ < 0) return;
  // Has to be read now, for the guard removes the directory the logs are in.
  if (const std::string reports = sanitizer_reports(); !reports.empty())
    ADD_FAILURE() << "the program's sanitizer reported:\n" << reports;
  // Letting the guard go kills the server (its panes get SIGHUP) and removes
  // the session's directories; the destructor and a crashed test take the
  // same road.
  close(guard_fd_);
  guard_fd_ = -1;
  // Waiting for the guard means the server has been told to end and the directories are dealt with
  // before the search for survivors.
  while (waitpid(guard_pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  // What the program left behind would outlive the test otherwise. Only
  // processes carrying this session's tag are touched: the pane's sleep and
  // whatever the program started.
  if (server_started_)
    for (pid_t pid : tagged_processes()) kill(pid, SIGKILL);
  server_started_ = false;
}

std::string TmuxSession::sanitizer_reports() const {
  std::string reports;
  std::error_code ec;
  // The logs are named like "sanitizer.1234"; rfind with position 0 tests for the beginning of the
  // name only.
  for (const fs::directory_entry& entry : fs::directory_iterator(control_.path(), ec))
    if (entry.path().filename().string().rfind(sanitizer_log, 0) == 0)
      reports += entry.path().filename().string() + ":\n" + read_file(entry.path());
  return reports;
}

std::vector<pid_t> TmuxSession::tagged_processes() const {
  // Whole NAME=value entries are compared, so a tag that merely begins like this one does not
  // match. The environment of a process that is gone or may not be read comes back empty and does
  // not match either.
  const std::string marker = std::string(tag_variable) + "=" + tag_;
  std::vector<pid_t> found;
  for (pid_t pid : process_ids()) {
    const std::string env = read_file("/proc/" + std::to_string(pid) + "/environ");
    for (const std::string& entry : split(env, '\0')) {
      if (entry == marker) {
        found.push_back(pid);
        break;
      }
    }
  }
  return found;
}

void TmuxSession::send_keys(const std::vector<std::string>& keys) {
  // Without -l tmux looks up names such as Enter or Up as keys. One call sends the whole list in
  // order.
  std::vector<std::string> args = {"send-keys", "-t", session_name};
  for (const std::string& key : keys) args.push_back(escape_separator(key));
  tmux(args);
}

void TmuxSession::send_literal(std::string_view text) {
  if (text.empty()) return;
  // With -l, "Enter" is typed as five letters; -- keeps text that begins with a dash from being
  // read as an option.
  tmux({"send-keys", "-t", session_name, "-l", "--", escape_separator(text)});
}

void TmuxSession::resize(int cols, int rows) {
  tmux({"resize-window", "-t", session_name, "-x", std::to_string(cols), "-y",
        std::to_string(rows)});
  // modes_restored() measures the scroll region against rows_, so it has to follow the new size.
  cols_ = cols;
  rows_ = rows;
  // Waits for tmux to report the new size; whether the program has redrawn by then is for the
  // caller to wait on.
  const std::string want = std::to_string(cols) + " " + std::to_string(rows);
  const auto deadline = Clock::now() + default_timeout;
  while (trim_right(tmux({"display-message", "-p", "-t", session_name,
                          "#{pane_width} #{pane_height}"})) != want) {
    if (Clock::now() > deadline) throw std::runtime_error("the pane never became " + want);
    std::this_thread::sleep_for(poll_interval);
  }
}

// The first line of the reply holds the cursor and the pane's size, the rest holds the cells. The
// size comes from the pane and not from cols_ and rows_, so the Screen fits what was read. -N
// keeps the spaces at the end of rows, which may carry a background.
Screen TmuxSession::capture() {
  // One call, so the cursor belongs to the cells read with it.
  const std::string out =
      tmux({"display-message", "-p", "-t", session_name,
            "#{cursor_x} #{cursor_y} #{cursor_flag} #{pane_width} #{pane_height}", ";",
            "capture-pane", "-p", "-e", "-N", "-t", session_name});
  const std::size_t newline = out.find('\n');
  std::istringstream head(out.substr(0, newline));
  int x = 0, y = 0, flag = 0, width = 0, height = 0;
  if (newline == std::string::npos || !(head >> x >> y >> flag >> width >> height))
    throw std::runtime_error("unexpected capture from tmux:\n" + out);
  Screen screen = parse_capture(std::string_view(out).substr(newline + 1), width, height);
  // tmux counts the cursor from 0 and Screen from 1.
  screen.cursor_col = x + 1;
  screen.cursor_row = y + 1;
  screen.cursor_visible = flag != 0;
  return screen;
}

ModeFlags TmuxSession::mode_flags() {
  ModeFlags flags;
  flags.raw = trim_right(tmux({"display-message", "-p", "-t", session_name,
                               "#{cursor_flag} #{alternate_on} #{keypad_cursor_flag} "
                               "#{keypad_flag} #{mouse_any_flag} #{wrap_flag} #{origin_flag} "
                               "#{insert_flag} #{scroll_region_upper} #{scroll_region_lower}"}));
  std::istringstream in(flags.raw);
  // The order must match the format string above. Ten numbers have to come back; if tmux leaves a
  // field empty, the last read fails and the call throws instead of using shifted values.
  int v[8] = {};
  for (int& value : v) in >> value;
  in >> flags.scroll_upper >> flags.scroll_lower;
  if (!in) throw std::runtime_error("unexpected mode flags from tmux: " + flags.raw);
  flags.cursor = v[0] != 0;
  flags.alternate = v[1] != 0;
  flags.keypad_cursor = v[2] != 0;
  flags.keypad = v[3] != 0;
  flags.mouse_any = v[4] != 0;
  flags.wrap = v[5] != 0;
  flags.origin = v[6] != 0;
  flags.insert = v[7] != 0;
  return flags;
}

::testing::AssertionResult TmuxSession::modes_restored() {
  const ModeFlags f = mode_flags();
  std::string wrong;
  // Collects every wrong mode, so one failure names them all.
  auto expect = [&wrong](bool ok, const char* what) {
    if (!ok) wrong += std::string(wrong.empty() ? "" : ", ") + what;
  };
  expect(f.cursor, "cursor hidden");
  expect(!f.alternate, "alternate screen on");
  expect(!f.keypad_cursor, "application cursor keys on");
  expect(!f.keypad, "application keypad on");
  expect(!f.mouse_any, "mouse reporting on");
  expect(f.wrap, "autowrap off");
  expect(!f.origin, "origin mode on");
  expect(!f.insert, "insert mode on");
  // tmux counts rows from 0, so the full region of 25 rows is 0 to 24.
  expect(f.scroll_upper == 0 && f.scroll_lower == rows_ - 1, "scroll region narrowed");
  if (wrong.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "terminal modes not restored: " << wrong << " (cursor alternate keypad-cursor "
         << "keypad mouse wrap origin insert region: " << f.raw << ")\n"
         << failure_report("");
}

std::string TmuxSession::ended_note() const {
  if (!exited()) return {};
  return "the program has ended with status " + trim_right(read_file(control_.path() / "status")) +
         "\n";
}

std::string TmuxSession::failure_report(std::string_view what) {
  std::string report(what);
  if (!report.empty()) report += "\n";
  report += ended_note();
  // The server may be the very thing that failed, so an exception here becomes a line of the
  // report and does not hide the rest.
  try {
    report += capture().dump();
  } catch (const std::exception& e) {
    report += std::string("the screen could not be read: ") + e.what() + "\n";
  }
  return report;
}

::testing::AssertionResult TmuxSession::wait_until(
    const std::function<bool(const Screen&)>& predicate, std::string_view what, Timeout timeout) {
  const auto start = Clock::now();
  const auto deadline = start + timeout;
  while (true) {
    // Looks before checking the clock, so even a zero timeout gets one look, and the screen in the
    // report is the one the predicate last refused.
    const Screen screen = capture();
    if (predicate(screen)) return ::testing::AssertionSuccess();
    if (Clock::now() > deadline) {
      std::string report = "timed out after " + std::to_string(timeout.count()) +
                           " ms waiting for " + std::string(what) + "\n";
      report += ended_note();
      return ::testing::AssertionFailure() << report << screen.dump();
    }
    std::this_thread::sleep_for(poll_interval);
  }
}

::testing::AssertionResult TmuxSession::wait_for_text(int row, std::string_view text,
                                                      Timeout timeout) {
  const std::string wanted(text);
  return wait_until(
      [row, wanted](const Screen& s) {
        // A row below the screen counts as not there yet; row_text() would throw on it.
        return row <= s.rows() && s.row_text(row).find(wanted) != std::string::npos;
      },
      "row " + std::to_string(row) + " to show \"" + wanted + "\"", timeout);
}

// The shell creates the file when it opens the redirection, before echo writes to it. So this
// tells that the program has ended, not yet that the number can be read; wait_exit() waits for
// done for that reason.
bool TmuxSession::exited() const { return file_exists(control_.path() / "status"); }

std::optional<int> TmuxSession::wait_exit(Timeout timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!file_exists(control_.path() / "done")) {
    if (Clock::now() > deadline) {
      // Records the failure with the screen and returns nullopt, which differs from any expected
      // status, so a caller's comparison fails too.
      ADD_FAILURE() << failure_report("the program did not end within " +
                                      std::to_string(timeout.count()) + " ms");
      return std::nullopt;
    }
    std::this_thread::sleep_for(poll_interval);
  }
  return std::stoi(read_file(control_.path() / "status"));
}

std::string TmuxSession::stty_before() const {
  return trim_right(read_file(control_.path() / "stty.before"));
}

std::string TmuxSession::stty_after() const {
  return trim_right(read_file(control_.path() / "stty.after"));
}

std::optional<bool> TmuxSession::tty_blocking_after() const {
  // The line looks like "flags:", a tab and octal digits; despite its name, tab is the position of
  // the first digit. An error message from grep lacks the prefix and gives nullopt.
  const std::string line = read_file(control_.path() / "tty.flags");
  const std::size_t tab = line.find_first_of("0123456789");
  if (line.rfind("flags:", 0) != 0 || tab == std::string::npos) return std::nullopt;
  const unsigned long flags = std::stoul(line.substr(tab), nullptr, 8);
  // This flag belongs to the open terminal and not to one process, so a program that leaves it set
  // hands it on to the shell. 0100002 lacks the Linux bit 04000 and gives true, 0104002 gives
  // false.
  return (flags & O_NONBLOCK) == 0;
}

std::string TmuxSession::output_bytes() {
  const fs::path file = control_.path() / "output";
  // Before the program has ended this returns what has been written so far and leaves the
  // recording running; the pipe is closed once, on the first call after that.
  if (options_.record_output && !recording_closed_ && file_exists(control_.path() / "done")) {
    // Closing the pipe lets cat write out the rest and end; the marker
    // written after it says the file is complete.
    tmux({"pipe-pane", "-t", session_name});
    recording_closed_ = true;
    const auto deadline = Clock::now() + default_timeout;
    while (!file_exists(control_.path() / "output.closed") && Clock::now() < deadline)
      std::this_thread::sleep_for(poll_interval);
  }
  return read_file(file);
}

std::optional<pid_t> TmuxSession::program_pid(Timeout timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() <= deadline) {
    if (exited()) return std::nullopt;
    // Until this marker exists, a child of the wrapper may be its own stty.
    if (file_exists(control_.path() / "started")) {
      const std::vector<pid_t> children = children_of(pane_pid_);
      // The status is written by a builtin before the wrapper starts anything
      // else: with no status yet, a child seen now is the program.
      if (!children.empty() && !exited()) return children.front();
    }
    std::this_thread::sleep_for(poll_interval);
  }
  return std::nullopt;
}

std::vector<pid_t> TmuxSession::leftover_processes() const {
  std::vector<pid_t> found = tagged_processes();
  // Once the wrapper has become the sleep, the pane's process carries the tag as well; it belongs
  // to the driver and is no leftover.
  found.erase(std::remove(found.begin(), found.end(), pane_pid_), found.end());
  return found;
}

::testing::AssertionResult TmuxSession::wait_no_leftovers(Timeout timeout) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    const std::vector<pid_t> left = leftover_processes();
    if (left.empty()) return ::testing::AssertionSuccess();
    if (Clock::now() > deadline) {
      std::string list;
      // Names help to see what stayed behind; a process that ends in the meantime shows empty
      // parentheses.
      for (pid_t pid : left) {
        list += " " + std::to_string(pid) + " (" +
                trim_right(read_file("/proc/" + std::to_string(pid) + "/comm")) + ")";
      }
      return ::testing::AssertionFailure()
             << "processes still alive after " << timeout.count() << " ms:" << list;
    }
    std::this_thread::sleep_for(poll_interval);
  }
}

}  // namespace loramenu::testing
