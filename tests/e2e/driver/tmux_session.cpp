#include "e2e/driver/tmux_session.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "e2e/driver/proc_walker.hpp"
#include "support/sgr.hpp"

namespace loramenu::testing {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr Timeout poll_interval{20};
// One tmux client call; the server answers in milliseconds, so this only
// bounds a wedged server.
constexpr Timeout tmux_call_timeout{15000};
constexpr const char* session_name = "e2e";
constexpr const char* tag_variable = "LORAMENU_E2E_TAG";
// Sanitizer logs in the control directory: this name, a dot and the pid.
constexpr const char* sanitizer_log = "sanitizer";
#ifdef LORAMENU_SANITIZED
constexpr std::pair<const char*, const char*> sanitizer_options[] = {
    {"ASAN_OPTIONS", "abort_on_error=1:halt_on_error=1"},
    {"UBSAN_OPTIONS", "abort_on_error=1:halt_on_error=1:print_stacktrace=1"},
    {"TSAN_OPTIONS", "abort_on_error=1:halt_on_error=1"},
};
#endif

// tmux takes an argument ending in ';' as the end of a command.
std::string escape_separator(std::string_view arg) {
  std::string text(arg);
  if (!text.empty() && text.back() == ';') text.insert(text.size() - 1, "\\");
  return text;
}

}  // namespace

TmuxSession::TmuxSession(SessionOptions options)
    : options_(std::move(options)), cols_(options_.cols), rows_(options_.rows) {
  socket_ = control_.path() / "sock";
  tag_ = control_.path().string();
  guard_pid_ = spawn_guard("timeout 10 tmux -S " + shell_quote(socket_.string()) +
                               " kill-server; rm -rf " + shell_quote(control_.path().string()) +
                               " " + shell_quote(default_work_.path().string()),
                           guard_fd_);
  try {
    start();
  } catch (...) {
    stop();
    throw;
  }
}

TmuxSession::~TmuxSession() { stop(); }

std::string TmuxSession::tmux(std::vector<std::string> args) {
  std::vector<std::string> argv = {"tmux", "-S", socket_.string(), "-f", "/dev/null", "-u"};
  argv.insert(argv.end(), args.begin(), args.end());
  const ProcessResult result = run_process(argv, tmux_call_timeout);
  if (result.status != 0)
    throw std::runtime_error("tmux failed (status " + std::to_string(result.status) +
                             "): " + command_line(argv) + "\n" + result.err);
  return result.out;
}

void TmuxSession::start() {
  const fs::path work = options_.working_dir.empty() ? default_work_.path() : options_.working_dir;
  if (!fs::is_directory(work)) throw std::runtime_error("no such directory: " + work.string());
  const fs::path& c = control_.path();
  auto at = [&c](const char* name) { return shell_quote((c / name).string()); };

  // The wrapper catches the terminal's signals (a caught signal is reset to
  // its default in the program, an ignored one would not be) so that a C-c
  // meant for the program cannot end the wrapper before it has written what
  // it saw.
  std::string script = "trap : INT QUIT TSTP\n";
  script += "cd " + shell_quote(work.string()) + " || exit 1\n";
  script += std::string(tag_variable) + "=" + shell_quote(tag_) + "; export " + tag_variable + "\n";
  // The program draws UTF-8 only where the locale says so: whatever the
  // machine running the tests has, a test gets that unless it asks for
  // another locale.
  script += "LC_ALL=C.UTF-8; export LC_ALL\n";
  // And the 16 ANSI colours, whatever the terminal the tests run from.
  script += "unset COLORTERM NO_COLOR\n";
  for (const auto& [name, value] : options_.environment)
    script += name + "=" + shell_quote(value) + "; export " + name + "\n";
#ifdef LORAMENU_SANITIZED
  // A sanitizer report ends the program at once, through its crash path so
  // that the terminal is given back, and goes to this session's log instead
  // of over the screen; stop() fails the test with it.
  for (const auto& [name, extra] : sanitizer_options) {
    const char* given = std::getenv(name);
    const std::string value = std::string(given && *given ? given + std::string(":") : "") + extra +
                              ":log_path=" + (c / sanitizer_log).string();
    script += std::string(name) + "=" + shell_quote(value) + "; export " + name + "\n";
  }
#endif
  script += "stty -g >" + at("stty.before") + " 2>&1\n";
  script += ": >" + at("started") + "\n";
  if (options_.job_control) {
    // A job of its own with the terminal's foreground; once it stops (a
    // job listed still), the wrapper waits for the test's word and puts it
    // back in the foreground as fg does, until it ends.
    script += "mkfifo " + at("continue") + " || exit 1\n";
    script += "set -m\n";
    script += options_.prefix + " " + options_.command + "\n";
    script += "status=$?\n";
    script += "while jobs -p >" + at("jobs") + " && [ -s " + at("jobs") + " ]; do\n";
    script += "  : >" + at("stopped") + "; read go <" + at("continue") + "; rm -f " +
              at("stopped") + "\n";
    script += "  fg >/dev/null; status=$?\n";
    script += "done\n";
    script += "echo $status >" + at("status") + "\n";
  } else {
    script += options_.prefix + " " + options_.command + "\n";
    script += "echo $? >" + at("status") + "\n";
  }
  script += "stty -g >" + at("stty.after") + " 2>&1\n";
  // The open file's flags, in octal, as the shell that goes on would see them.
  script += "grep '^flags' /proc/self/fdinfo/0 >" + at("tty.flags") + " 2>&1\n";
  script += ": >" + at("done") + "\n";
  script += "exec sleep 3600\n";
  control_.write_file("run.sh", script);

  std::vector<std::string> args = {
      "new-session", "-d", "-s", session_name, "-x", std::to_string(cols_), "-y",
      std::to_string(rows_), "exec /bin/sh " + at("run.sh"), ";", "set", "-g", "status", "off", ";",
      // Set before the first session, this crashes tmux 3.3a.
      "set", "-g", "window-size", "manual", ";",
      // The pane view's client draws 24-bit colours as they are.
      "set", "-as", "terminal-features", ",xterm-256color:RGB"};
  if (options_.record_output) {
    // In the same call as new-session, or the first bytes are missed.
    args.insert(args.end(), {";", "pipe-pane", "-O", "-t", session_name,
                             "cat >>" + at("output") + "; : >" + at("output.closed")});
  }
  server_started_ = true;
  tmux(args);
  pane_pid_ = static_cast<pid_t>(
      std::stol(tmux({"display-message", "-p", "-t", session_name, "#{pane_pid}"})));
  view_ = std::make_unique<PaneView>(socket_, session_name, cols_, rows_);
}

void TmuxSession::stop() {
  view_.reset();
  if (guard_fd_ < 0) return;
  if (const std::string reports = sanitizer_reports(); !reports.empty())
    ADD_FAILURE() << "the program's sanitizer reported:\n" << reports;
  // Letting the guard go kills the server (its panes get SIGHUP) and removes
  // the session's directories; the destructor and a crashed test take the
  // same road.
  close(guard_fd_);
  guard_fd_ = -1;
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
  for (const fs::directory_entry& entry : fs::directory_iterator(control_.path(), ec))
    if (entry.path().filename().string().rfind(sanitizer_log, 0) == 0)
      reports += entry.path().filename().string() + ":\n" + read_file(entry.path());
  return reports;
}

std::vector<pid_t> TmuxSession::tagged_processes() const {
  return processes_with_environment(std::string(tag_variable) + "=" + tag_);
}

void TmuxSession::send_keys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", session_name};
  for (const std::string& key : keys) args.push_back(escape_separator(key));
  tmux(args);
}

void TmuxSession::send_literal(std::string_view text) {
  if (text.empty()) return;
  tmux({"send-keys", "-t", session_name, "-l", "--", escape_separator(text)});
}

void TmuxSession::resize(int cols, int rows) {
  tmux({"resize-window", "-t", session_name, "-x", std::to_string(cols), "-y",
        std::to_string(rows)});
  cols_ = cols;
  rows_ = rows;
  if (view_) view_->resize(cols, rows);
  const std::string want = std::to_string(cols) + " " + std::to_string(rows);
  const auto deadline = Clock::now() + default_timeout;
  while (trim_right(tmux({"display-message", "-p", "-t", session_name,
                          "#{pane_width} #{pane_height}"})) != want) {
    if (Clock::now() > deadline) throw std::runtime_error("the pane never became " + want);
    std::this_thread::sleep_for(poll_interval);
  }
}

namespace {

// A PC colour as the capture parser gives it, from the pane view's terminal.
int pc_colour(const EmulatorColour& colour) {
  switch (colour.kind) {
    case EmulatorColour::Kind::Default: return default_colour;
    case EmulatorColour::Kind::Indexed: return pc_colour_of_ansi(colour.index);
    case EmulatorColour::Kind::Rgb: return pc_colour_of_rgb(colour.rgb);
  }
  return no_pc_colour;
}

// The background of the cells the capture left out, from the view, once
// the view shows every cell the capture gave as the capture has it: then
// the client has drawn the frame the capture was taken of.
bool fill_from_view(Screen& screen, const LibvtermTerminal& view) {
  if (view.cols() != screen.cols() || view.rows() != screen.rows()) return false;
  for (int r = 1; r <= screen.rows(); ++r) {
    for (int c = 1; c <= screen.cols(); ++c) {
      const Cell& cell = screen.at(r, c);
      if (!cell.from_capture) continue;
      const EmulatorCell shown = view.cell(r, c);
      // tmux draws the DEC set's letters to its client as their own glyphs.
      if ((!cell.graphics && shown.glyph != cell.glyph) || pc_colour(shown.bg) != cell.bg)
        return false;
    }
  }
  for (int r = 1; r <= screen.rows(); ++r) {
    for (int c = 1; c <= screen.cols(); ++c) {
      Cell& cell = screen.at(r, c);
      if (cell.from_capture) continue;
      const EmulatorCell shown = view.cell(r, c);
      cell.bg = pc_colour(shown.bg);
      cell.bg_rgb = shown.bg.kind == EmulatorColour::Kind::Rgb;
    }
  }
  return true;
}

}  // namespace

Screen TmuxSession::capture() {
  Screen screen = capture_pane();
  if (!view_) return screen;
  // The client draws what the server has a moment later; a screen that
  // keeps changing is given as the capture has it.
  const auto deadline = Clock::now() + Timeout{1000};
  for (;;) {
    const bool quiet = view_->settle(Timeout{15}, Timeout{250});
    if (quiet && fill_from_view(screen, view_->terminal())) return screen;
    if (view_->ended() || Clock::now() > deadline) return screen;
    screen = capture_pane();
  }
}

Screen TmuxSession::capture_pane() {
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
        return row <= s.rows() && s.row_text(row).find(wanted) != std::string::npos;
      },
      "row " + std::to_string(row) + " to show \"" + wanted + "\"", timeout);
}

::testing::AssertionResult TmuxSession::continue_job(Timeout timeout) {
  if (!options_.job_control) return ::testing::AssertionFailure() << "no job control here";
  const fs::path stopped = control_.path() / "stopped";
  const auto deadline = Clock::now() + timeout;
  while (!file_exists(stopped)) {
    if (Clock::now() > deadline)
      return ::testing::AssertionFailure() << "the wrapper never saw the program stop";
    std::this_thread::sleep_for(poll_interval);
  }
  // The wrapper reads it, or is about to: the open waits for it.
  const int fd = ::open((control_.path() / "continue").c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return ::testing::AssertionFailure() << "cannot open the wrapper's word";
  const bool written = ::write(fd, "\n", 1) == 1;
  ::close(fd);
  if (!written) return ::testing::AssertionFailure() << "cannot give the wrapper its word";
  return ::testing::AssertionSuccess();
}

bool TmuxSession::exited() const { return file_exists(control_.path() / "status"); }

std::optional<int> TmuxSession::wait_exit(Timeout timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!file_exists(control_.path() / "done")) {
    if (Clock::now() > deadline) {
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
  const std::string line = read_file(control_.path() / "tty.flags");
  const std::size_t tab = line.find_first_of("0123456789");
  if (line.rfind("flags:", 0) != 0 || tab == std::string::npos) return std::nullopt;
  const unsigned long flags = std::stoul(line.substr(tab), nullptr, 8);
  return (flags & O_NONBLOCK) == 0;
}

std::string TmuxSession::output_bytes() {
  const fs::path file = control_.path() / "output";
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
      for (pid_t pid : left) {
        list += " " + std::to_string(pid) + " (" + command_name(pid) + ")";
      }
      return ::testing::AssertionFailure()
             << "processes still alive after " << timeout.count() << " ms:" << list;
    }
    std::this_thread::sleep_for(poll_interval);
  }
}

}  // namespace loramenu::testing
