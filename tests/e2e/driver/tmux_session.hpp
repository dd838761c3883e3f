// A program in a pane of a private tmux server: keys sent with send-keys,
// the screen read back cell by cell (capture_parser.hpp), the terminal
// modes tmux tracks, and a shell wrapper around the program that keeps
// what the terminal's settings were before and after it, so a test can ask
// whether the program gave the terminal back as it found it. Unit and
// program tests use the fakes in tests/support instead.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/driver/capture_parser.hpp"
#include "e2e/driver/pane_view.hpp"
#include "e2e/driver/process_runner.hpp"
#include "e2e/driver/test_files.hpp"

namespace loramenu::testing {

// Generous: a loaded two-core machine answers a key in tens of milliseconds,
// but a deadline only costs time when something is already wrong.
inline constexpr Timeout default_timeout{10000};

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
  // The wrapper does job control, as a shell at a prompt does: the program
  // is a job of its own, and a stopped program waits for continue_job(),
  // the test's fg. Without it the program shares the wrapper's process
  // group, as under a script, and nothing would continue a stop.
  bool job_control = false;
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

  // Cells and cursor from one moment: tmux's capture, with the background
  // of the cells it leaves out (those only erased, after a line's last
  // written cell) as tmux draws them for a client of the session's own.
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

  // With job_control: waits until the wrapper has seen the program stop,
  // then brings it back to the foreground and continues it (fg).
  ::testing::AssertionResult continue_job(Timeout timeout = default_timeout);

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
  Screen capture_pane();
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
  std::unique_ptr<PaneView> view_;
  int cols_;
  int rows_;
};

}  // namespace loramenu::testing
