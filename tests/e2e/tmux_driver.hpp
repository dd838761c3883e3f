// The end-to-end driver: a program in a pane of a private tmux server, keys
// sent with send-keys, the screen read back cell by cell with its colours as
// PC colour numbers. The shell wrapper around the program keeps what the
// terminal looked like before and after, so a test can ask whether the
// program gave it back as it found it. Unit and program tests use the fakes
// in tests/support instead; nothing here is linked into them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace loramenu::testing {

using Timeout = std::chrono::milliseconds;
// Generous: a loaded two-core machine answers a key in tens of milliseconds,
// but a deadline only costs time when something is already wrong.
inline constexpr Timeout default_timeout{10000};

// One screen cell as the terminal shows it. Colours are PC colour numbers
// (foreground 0-15, background 0-7, bright backgrounds as 8-15), -1 for the
// terminal's default colour, -2 for a colour that has no PC number.
struct Cell {
  std::string glyph = " ";
  int fg = -1;
  int bg = -1;
  bool blink = false;
  bool bold = false;
  bool reverse = false;
};

enum class Layer { Foreground, Background, Blink };

// The letter a picture uses for a colour: k b g c r m y w for 0-7, the
// capitals for 8-15, '.' for the default colour, '?' for anything else.
char colour_letter(int colour);

class Screen {
 public:
  Screen() = default;
  Screen(int cols, int rows);

  int cols() const { return cols_; }
  int rows() const { return rows_; }
  // 1-based row and column; out of range throws.
  const Cell& at(int row, int col) const;
  Cell& at(int row, int col);

  std::string row_text(int row) const;
  std::string text_at(int row, int col, int length) const;
  // Rows first_row..last_row as a picture, one character per cell.
  std::vector<std::string> picture(int first_row, int last_row, Layer layer) const;
  std::vector<std::string> picture(int first_row, int last_row,
                                   const std::function<char(const Cell&)>& letter) const;
  // Text, background and foreground pictures with a ruler: what a failure
  // message shows.
  std::string dump() const;

  // 1-based, as the program counts.
  int cursor_row = 1;
  int cursor_col = 1;
  bool cursor_visible = true;

 private:
  int cols_ = 0;
  int rows_ = 0;
  std::vector<Cell> cells_;
};

// Parses the output of `capture-pane -p -e -N`: one line per row, SGR state
// carried from each line into the next. Rows or cells the capture lacks stay
// blank in the default colours.
Screen parse_capture(std::string_view capture, int cols, int rows);

// Compares rows from first_row on with a block of lines (a leading newline is
// dropped, so a raw string can start on its own line). Text rows are compared
// without trailing spaces; pictures exactly.
::testing::AssertionResult rows_match(const Screen& screen, int first_row, std::string_view block);
::testing::AssertionResult picture_matches(const Screen& screen, int first_row, Layer layer,
                                           std::string_view block);
::testing::AssertionResult picture_matches(const Screen& screen, int first_row,
                                           const std::function<char(const Cell&)>& letter,
                                           std::string_view block);

// Terminal modes as tmux tracks them for the pane.
struct ModeFlags {
  bool cursor = false;
  bool alternate = false;
  bool keypad_cursor = false;
  bool keypad = false;
  bool mouse_any = false;
  bool wrap = false;
  bool origin = false;
  bool insert = false;
  int scroll_upper = 0;
  int scroll_lower = 0;
  std::string raw;
};

// A temporary directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes exactly these bytes; parent directories are made as needed.
  std::filesystem::path write_file(std::string_view name, std::string_view bytes) const;
  std::filesystem::path make_dir(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

// Every "\n" as "\r\n", for files written the way DOS editors leave them.
std::string crlf(std::string_view text);
// The text in single quotes, safe as one word of a sh command line.
std::string shell_quote(std::string_view text);
std::string read_file(const std::filesystem::path& path);

struct SessionOptions {
  // sh command text to run in the pane, e.g. shell_quote(binary).
  std::string command;
  // Where the command runs; empty means an empty directory of the session's.
  std::filesystem::path working_dir;
  std::vector<std::pair<std::string, std::string>> environment;
  // Shell text run in the wrapper just before the command, e.g. `trap "" TSTP;`.
  std::string prefix;
  int cols = 80;
  int rows = 25;
  // Keep every byte the program writes to the terminal (output_bytes()).
  bool record_output = false;
};

class TmuxSession {
 public:
  explicit TmuxSession(SessionOptions options);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // tmux key names ("Up", "Enter", "C-c", "F1"); keys sent in one call reach
  // the program in one read. Wait for the program's screen first: keys sent
  // before it has set up the terminal meet the tty's line editing instead.
  void send_keys(const std::vector<std::string>& keys);
  void send_keys(const std::string& key) { send_keys(std::vector<std::string>{key}); }
  void send_literal(std::string_view text);
  void resize(int cols, int rows);

  // Cells and cursor from one moment.
  Screen capture();
  ModeFlags mode_flags();

  ::testing::AssertionResult wait_until(const std::function<bool(const Screen&)>& predicate,
                                        std::string_view what, Timeout timeout = default_timeout);
  ::testing::AssertionResult wait_for_text(int row, std::string_view text,
                                           Timeout timeout = default_timeout);
  // The program's exit status (128+N after signal N), or nothing with a test
  // failure that shows the screen when it does not end in time.
  std::optional<int> wait_exit(Timeout timeout = default_timeout);
  bool exited() const;

  std::string stty_before() const;
  std::string stty_after() const;
  std::optional<bool> tty_blocking_after() const;
  // Everything the program has written so far; after the exit, all of it.
  std::string output_bytes();

  pid_t pane_pid() const { return pane_pid_; }
  // The program: the wrapper shell's child, once it has started.
  std::optional<pid_t> program_pid(Timeout timeout = default_timeout);
  // Processes started from the pane that are still alive, the pane's own
  // shell or sleep apart; orphans adopted by init are found too.
  std::vector<pid_t> leftover_processes() const;
  ::testing::AssertionResult wait_no_leftovers(Timeout timeout = Timeout{2000});

  // The modes a program must leave behind: cursor on, no alternate screen,
  // keypad and mouse off, autowrap on, no origin or insert mode, the whole
  // screen as the scroll region.
  ::testing::AssertionResult modes_restored();

  // One tmux call on this session's server; throws when tmux fails.
  std::string tmux(std::vector<std::string> args);
  const std::filesystem::path& control_dir() const { return control_.path(); }
  // The server's socket, for a client of one's own (say, in control mode).
  const std::filesystem::path& socket_path() const { return socket_; }

 private:
  void start();
  void stop();
  std::vector<pid_t> tagged_processes() const;
  // What a sanitized program wrote to its logs; empty without one.
  std::string sanitizer_reports() const;
  std::string failure_report(std::string_view what);
  std::string ended_note() const;

  SessionOptions options_;
  TempDir control_;
  TempDir default_work_;
  std::filesystem::path socket_;
  std::string tag_;
  pid_t pane_pid_ = -1;
  pid_t guard_pid_ = -1;
  int guard_fd_ = -1;
  bool server_started_ = false;
  bool recording_closed_ = false;
  int cols_;
  int rows_;
};

}  // namespace loramenu::testing
