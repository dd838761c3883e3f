// LORAMENU side by side with the programs people reach for to do the same
// jobs: dialog and whiptail for a menu of eight entries, less for paging.
// Each program runs in a private tmux server of its own (the end-to-end
// driver), held at a gate until its start is timed. A tmux client in control
// mode stays attached to every server: tmux tells it of the program's output
// the moment it reads it, and a look at the screen costs a write and a read
// on a pipe rather than the start of a tmux client, so what is timed is the
// program and not the harness. Every figure is a median over many runs, in
// turns with the other programs, after a warm-up run that also records the
// screens to wait for.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "e2e/tmux_driver.hpp"

extern char** environ;

namespace loramenu::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Repetitions: enough for a steady median, few enough for a run of a minute
// or two on two cores.
constexpr int start_runs = 15;
constexpr int key_presses = 100;
constexpr int true_runs = 30;
constexpr int pages_per_file = 100;
constexpr int arrow_batches = 20;
constexpr int arrows_per_batch = 5000;
constexpr auto idle_period = 5s;

// A program is taken as settled once it has written nothing for this long.
constexpr auto start_quiet = 250ms;
constexpr auto key_quiet = 20ms;
constexpr auto wait_limit = 20s;
// Output that pauses this long is taken to be a whole piece worth a look.
constexpr auto output_pause = 300us;

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> values) {
  if (values.empty()) return std::nan("");
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// ---------------------------------------------------------------------------
// Processes and /proc

// Runs argv to its end with all three standard streams on /dev/null.
void run_quietly(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) fail("cannot start " + argv[0] + ": " + std::strerror(spawned));
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// The first line a command prints, for the versions in the heading.
std::string first_line_of(const std::string& command) {
  std::string line;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[256];
    if (fgets(buffer, sizeof buffer, pipe)) line = buffer;
    pclose(pipe);
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// A "Name:  123 kB" line of /proc/PID/status, in KiB.
long status_kib(pid_t pid, const std::string& name) {
  std::istringstream in(read_file("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
  }
  fail("no " + name + " for process " + std::to_string(pid));
}

struct CpuUse {
  double seconds = 0;  // utime + stime, in clock ticks turned into seconds
  double exact = 0;    // time on a processor of all threads, from schedstat
};

CpuUse cpu_use(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid);
  const std::string stat = read_file(dir + "/stat");
  // The command name is in parentheses and may hold spaces: count the
  // fields from the last closing one, which is followed by field 3.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) fail("process " + std::to_string(pid) + " has gone");
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14) utime = std::stoull(field);
    if (n == 15) stime = std::stoull(field);
  }
  CpuUse use;
  use.seconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  std::error_code ec;
  for (const auto& task : fs::directory_iterator(dir + "/task", ec)) {
    const std::string schedstat = read_file(task.path() / "schedstat");
    if (!schedstat.empty()) use.exact += std::stod(schedstat) / 1e9;
  }
  return use;
}

// ---------------------------------------------------------------------------
// A tmux client in control mode
//
// Besides answering commands, the client is told of every piece of output
// the moment tmux reads it from the pane (%output). A timing waits for those
// notices instead of looking again and again: the moment a look first shows
// the screen waited for is the arrival of the last notice before it.

class ControlClient {
 public:
  explicit ControlClient(const fs::path& socket) {
    int to_child[2];
    int from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0)
      throw std::system_error(errno, std::generic_category(), "pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argv = {"tmux", "-S", socket.string(),  "-f", "/dev/null",
                                     "-u",   "-C", "attach-session", "-t", "e2e"};
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    const int spawned = posix_spawnp(&pid_, "tmux", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    in_ = to_child[1];
    out_ = from_child[0];
    if (spawned != 0) {
      pid_ = -1;
      fail(std::string("cannot start tmux: ") + std::strerror(spawned));
    }
    // The first commands can come before the client is attached: ask until
    // the answer is yes.
    const auto deadline = Clock::now() + wait_limit;
    for (;;) {
      send("display-message -p -t e2e ready\n");
      if (read_block().ok) break;
      if (Clock::now() > deadline) fail("the tmux control client never attached");
      std::this_thread::sleep_for(1ms);
    }
  }

  ~ControlClient() {
    // End of input detaches the client; the server goes with its session.
    if (in_ >= 0) close(in_);
    if (pid_ > 0) {
      const auto deadline = Clock::now() + 2s;
      while (waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
          kill(pid_, SIGKILL);
          waitpid(pid_, nullptr, 0);
          break;
        }
        std::this_thread::sleep_for(1ms);
      }
    }
    if (out_ >= 0) close(out_);
  }

  ControlClient(const ControlClient&) = delete;
  ControlClient& operator=(const ControlClient&) = delete;

  // One command line holding `commands` commands; their output, joined.
  std::string run(const std::string& line, int commands = 1) {
    send(line + "\n");
    std::string out;
    for (int i = 0; i < commands; ++i) {
      const Block block = read_block();
      if (!block.ok) fail("tmux refused a command: " + block.out + "(" + line + ")");
      out += block.out;
    }
    return out;
  }

  // Output notices so far, and when the last of them came.
  std::uint64_t outputs() const { return outputs_; }
  Clock::time_point last_output() const { return last_output_; }

  // Waits for a notice past the first `seen`; false when none came in time.
  bool wait_output(std::uint64_t seen, Clock::time_point deadline) {
    while (outputs_ <= seen) {
      const std::optional<std::string> line = read_line(deadline);
      if (!line) return false;
      note(*line);
    }
    return true;
  }

 private:
  struct Block {
    bool ok = true;
    std::string out;
  };

  void send(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(in_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::system_error(errno, std::generic_category(), "write to tmux");
      done += static_cast<std::size_t>(n);
    }
  }

  void note(const std::string& line) {
    if (line.rfind("%output ", 0) == 0) {
      ++outputs_;
      last_output_ = Clock::now();
    }
  }

  // The next line, or nothing at the deadline.
  std::optional<std::string> read_line(Clock::time_point deadline) {
    for (;;) {
      const std::size_t newline = buffer_.find('\n', scanned_);
      if (newline != std::string::npos) {
        std::string line = buffer_.substr(0, newline);
        buffer_.erase(0, newline + 1);
        scanned_ = 0;
        return line;
      }
      scanned_ = buffer_.size();
      const auto left =
          std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd fd = {out_, POLLIN, 0};
      const int ready = poll(&fd, 1, static_cast<int>((left.count() + 999) / 1000));
      if (ready <= 0) continue;
      char chunk[65536];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) fail("the tmux control client ended");
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // The lines of the next block answering a command of ours. Notices
  // between blocks are noted, and the block of the attach itself (flags 0,
  // ours 1) is passed over. A block ends at the %end or %error line that
  // repeats its %begin's time, number and flags, whatever the output holds.
  Block read_block() {
    const auto deadline = Clock::now() + wait_limit;
    auto next = [&] {
      std::optional<std::string> line = read_line(deadline);
      if (!line) fail("tmux gave no answer in control mode");
      return std::move(*line);
    };
    for (;;) {
      std::string line = next();
      if (line.rfind("%begin ", 0) != 0) {
        note(line);
        continue;
      }
      const std::string stamp = line.substr(7);
      const bool ours = stamp.size() >= 2 && stamp.compare(stamp.size() - 2, 2, " 1") == 0;
      Block block;
      for (;;) {
        line = next();
        if (line == "%end " + stamp) break;
        if (line == "%error " + stamp) {
          block.ok = false;
          break;
        }
        block.out += line + "\n";
      }
      if (ours) return block;
    }
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
  std::size_t scanned_ = 0;
  std::uint64_t outputs_ = 0;
  Clock::time_point last_output_{};
};

// ---------------------------------------------------------------------------
// One program in a pane

SessionOptions gated_options(const std::string& command, const fs::path& dir,
                             const fs::path& gate) {
  SessionOptions options;
  options.command = command;
  options.working_dir = dir;
  options.environment = {{"LANG", "C.UTF-8"}, {"LESSHISTFILE", "-"}};
  // The wrapper waits at the gate with the terminal set up; release() opens
  // it, so a start is timed from outside without tmux's own start in it.
  options.prefix = "read go <" + shell_quote(gate.string()) + ";";
  options.record_output = true;
  return options;
}

fs::path make_gate(const TempDir& dir) {
  fs::path gate = dir.path() / "gate";
  if (mkfifo(gate.c_str(), 0600) != 0)
    throw std::system_error(errno, std::generic_category(), "mkfifo " + gate.string());
  return gate;
}

Screen screen_of(const std::string& look) {
  const std::size_t newline = look.find('\n');
  std::istringstream head(look.substr(0, newline));
  int x = 0, y = 0, flag = 0;
  if (newline == std::string::npos || !(head >> flag >> x >> y))
    fail("unexpected look from tmux:\n" + look);
  Screen screen = parse_capture(std::string_view(look).substr(newline + 1), 80, 25);
  screen.cursor_col = x + 1;
  screen.cursor_row = y + 1;
  screen.cursor_visible = flag != 0;
  return screen;
}

class Run {
 public:
  Run(const std::string& name, const std::string& command, const fs::path& dir)
      : name_(name),
        gate_path_(make_gate(gate_)),
        session_(gated_options(command, dir, gate_path_)),
        control_(session_.socket_path()) {}

  const std::string& name() const { return name_; }

  // Lets the program start; the moment it was let go.
  Clock::time_point release() {
    const auto deadline = Clock::now() + wait_limit;
    int fd = -1;
    // Opening without a reader fails at once; the wrapper is there in a few
    // milliseconds.
    while ((fd = open(gate_path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
      if (errno != ENXIO && errno != EINTR)
        throw std::system_error(errno, std::generic_category(), "open the gate");
      if (Clock::now() > deadline) fail(name_ + ": the pane never reached the gate");
      std::this_thread::sleep_for(1ms);
    }
    const auto released = Clock::now();
    if (write(fd, "\n", 1) != 1) throw std::system_error(errno, std::generic_category(), "gate");
    close(fd);
    return released;
  }

  pid_t pid() {
    if (!pid_) pid_ = session_.program_pid();
    if (!pid_) fail(name_ + ": the program did not start");
    return *pid_;
  }

  // Cursor and cells of one moment, as one string: equal strings are equal
  // screens, colours and cursor included. Where a hidden cursor stands is
  // nothing the screen shows, so it is left out.
  std::string look() {
    std::string look = control_.run(
        "display-message -p -t e2e '#{cursor_flag} #{cursor_x} #{cursor_y}' ; "
        "capture-pane -p -e -N -t e2e",
        2);
    if (look.rfind("0 ", 0) == 0) look.replace(0, look.find('\n'), "0 -1 -1");
    return look;
  }

  void keys(const std::string& arguments) { control_.run("send-keys -t e2e " + arguments); }

  std::size_t output_size() const {
    struct stat info {};
    const fs::path file = session_.control_dir() / "output";
    return stat(file.c_str(), &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0;
  }

  // Where a timing starts: the moment, and the output notices until then.
  struct Mark {
    Clock::time_point at;
    std::uint64_t outputs = 0;
  };
  Mark mark() const { return {Clock::now(), control_.outputs()}; }
  Clock::time_point last_output() const { return control_.last_output(); }

  // Waits until the program has written nothing for `quiet` and the
  // recording has caught up with it; the screen then.
  std::string settle(std::chrono::milliseconds quiet, std::chrono::seconds limit = wait_limit) {
    const auto deadline = Clock::now() + limit;
    std::size_t size = output_size();
    for (;;) {
      const std::uint64_t seen = control_.outputs();
      const bool more = control_.wait_output(seen, std::min(deadline, Clock::now() + quiet));
      const std::size_t now_size = output_size();
      if (!more && now_size == size) return look();
      size = now_size;
      if (Clock::now() > deadline)
        fail(name_ + ": the screen never settled\n" + screen_of(look()).dump());
    }
  }

  // Settles once the answer to what was done at the mark has begun: a
  // loaded machine may take longer than the quiet spell to start on it.
  std::string settle_after(const Mark& from, std::chrono::milliseconds quiet,
                           std::chrono::seconds limit = wait_limit) {
    if (!control_.wait_output(from.outputs, Clock::now() + limit))
      fail(name_ + ": nothing was written\n" + screen_of(look()).dump());
    return settle(quiet, limit);
  }

  // The moment the screen first showed what was waited for: the arrival of
  // the output that completed it. A look is taken only once output has come
  // and then paused for a moment: tmux answers one command at a time, and a
  // look in the way would hold up its reading of the program's output.
  Clock::time_point wait_for(const std::string& expected, const std::string& what,
                             const Mark& from) {
    return wait_until([&expected](const std::string& look) { return look == expected; }, what, from,
                      expected);
  }

  Clock::time_point wait_until(const std::function<bool(const std::string&)>& shown,
                               const std::string& what, const Mark& from,
                               const std::string& expected = {}) {
    const auto deadline = Clock::now() + wait_limit;
    std::uint64_t seen = from.outputs;
    for (;;) {
      if (!control_.wait_output(seen, deadline)) {
        std::string report = name_ + ": timed out waiting for " + what + "\n";
        if (!expected.empty()) report += "expected:\n" + screen_of(expected).dump();
        fail(report + "shown:\n" + screen_of(look()).dump());
      }
      while (control_.wait_output(control_.outputs(), Clock::now() + output_pause)) {
      }
      // Output that came while the look was asked for is noted before its
      // answer, so the last notice after the look is the last one it shows.
      const bool done = shown(look());
      seen = control_.outputs();
      if (done) return control_.last_output();
    }
  }

 private:
  std::string name_;
  TempDir gate_;
  fs::path gate_path_;
  TmuxSession session_;
  ControlClient control_;  // after the session: it goes first
  std::optional<pid_t> pid_;
};

// ---------------------------------------------------------------------------
// Files

constexpr int line_bytes = 80;  // with CR LF: 13,107 lines to the MiB

std::string line_label(int number) {
  char label[24];
  std::snprintf(label, sizeof label, "Line %08d", number);
  return label;
}

// Numbered lines of 78 characters with CR LF ends, as a DOS editor leaves
// them (the viewer and less both page such a file line by line).
std::string numbered_lines(int count) {
  std::string text;
  text.reserve(static_cast<std::size_t>(count) * line_bytes);
  const std::string filler = " the quick brown fox jumps over the lazy dog and runs away again";
  for (int n = 1; n <= count; ++n) {
    std::string line = line_label(n) + filler;
    line.resize(line_bytes - 2, '.');
    text += line + "\r\n";
  }
  return text;
}

// A file of numbered lines filling `written` bytes, made `size` bytes long
// with a hole after them: paging reads only the first thousands of lines,
// and the hole costs neither disk nor time to make.
void write_document(const fs::path& file, std::size_t written, std::size_t size) {
  const std::string text = numbered_lines(static_cast<int>(written / line_bytes));
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), file.string());
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) throw std::system_error(errno, std::generic_category(), file.string());
    done += static_cast<std::size_t>(n);
  }
  if (size > text.size() && ftruncate(fd, static_cast<off_t>(size)) != 0)
    throw std::system_error(errno, std::generic_category(), file.string());
  close(fd);
}

constexpr std::size_t mib = 1024 * 1024;

// The eight names both menu programs and LORAMENU show.
const std::vector<std::string> entry_names = {"Read the manual", "Run true", "Read the big one",
                                              "List the files",  "Today",    "Browse folder",
                                              "Order form",      "About"};

void write_collection(const TempDir& dir) {
  std::string records;
  const std::vector<std::string> arguments = {"SMALL.TXT", "true",  "BIG.TXT",   "FILES.LST",
                                              "date",      "ls -l", "ORDER.FRM", "ABOUT.TXT"};
  const std::vector<std::string> kinds = {"2", "1", "2", "3", "1", "4", "5", "2"};
  for (std::size_t i = 0; i < entry_names.size(); ++i)
    records += entry_names[i] + "," + arguments[i] + "," + kinds[i] + "\r\n";
  dir.write_file("LORAMENU.CMD", records);
  write_document(dir.path() / "SMALL.TXT", mib, mib);
  write_document(dir.path() / "BIG.TXT", 8 * mib, 1024 * mib);
}

std::string menu_command(const std::string& program) {
  std::string command = program + " --menu 'Choose a command' 18 50 8";
  for (std::size_t i = 0; i < entry_names.size(); ++i)
    command += " " + std::to_string(i + 1) + " " + shell_quote(entry_names[i]);
  return command;
}

// ---------------------------------------------------------------------------
// The least a highlight move needs

// Bytes of the shortest cursor position sequence to a cell.
std::size_t cursor_move_bytes(int row, int col) {
  return 3 + std::to_string(row).size() + (col == 1 ? 0 : 1 + std::to_string(col).size());
}

struct Pen {
  int fg = -1, bg = -1;
  bool blink = false, bold = false, reverse = false;
  bool operator==(const Pen&) const = default;
};

Pen pen_of(const Cell& cell) { return {cell.fg, cell.bg, cell.blink, cell.bold, cell.reverse}; }

std::size_t sgr_part_bytes(int colour, bool background) {
  if (colour < 8) return 2;   // 30-37 and 40-47, or 39 and 49 for the default
  return background ? 3 : 2;  // 100-107, 90-97
}

// One SGR sequence from one pen to another, naming only what changes.
std::size_t sgr_bytes(const Pen& from, const Pen& to) {
  std::vector<std::size_t> parts;
  if (from.fg != to.fg) parts.push_back(sgr_part_bytes(to.fg, false));
  if (from.bg != to.bg) parts.push_back(sgr_part_bytes(to.bg, true));
  if (from.blink != to.blink) parts.push_back(to.blink ? 1 : 2);
  if (from.bold != to.bold) parts.push_back(to.bold ? 1 : 2);
  if (from.reverse != to.reverse) parts.push_back(to.reverse ? 1 : 2);
  std::size_t bytes = 3 + (parts.empty() ? 0 : parts.size() - 1);
  for (std::size_t part : parts) bytes += part;
  return bytes;
}

// A cell must be rewritten when what it shows changes: its glyph, its
// background, or the foreground of a glyph that has ink.
bool shows_differently(const Cell& a, const Cell& b) {
  if (a.glyph != b.glyph || a.bg != b.bg || a.reverse != b.reverse) return true;
  if (a.glyph == " " && !a.reverse) return false;
  return a.fg != b.fg || a.blink != b.blink || a.bold != b.bold;
}

// For each row that changes: one cursor move to its first changed cell, then
// every cell up to its last changed one, with a colour change wherever the
// colours differ from the cell written before. The terminal is taken to be
// in the colours of the first cell already; no cursor show or hide.
std::size_t least_bytes(const Screen& before, const Screen& after) {
  std::size_t bytes = 0;
  std::optional<Pen> pen;
  for (int r = 1; r <= after.rows(); ++r) {
    int first = 0, last = 0;
    for (int c = 1; c <= after.cols(); ++c) {
      if (!shows_differently(before.at(r, c), after.at(r, c))) continue;
      if (first == 0) first = c;
      last = c;
    }
    if (first == 0) continue;
    bytes += cursor_move_bytes(r, first);
    for (int c = first; c <= last; ++c) {
      const Pen wanted = pen_of(after.at(r, c));
      if (pen && !(*pen == wanted)) bytes += sgr_bytes(*pen, wanted);
      pen = wanted;
      bytes += after.at(r, c).glyph.size();
    }
  }
  return bytes;
}

// ---------------------------------------------------------------------------
// Measurements
//
// Programs are measured in turns (one start of each, one press in each, one
// page in each, again and again) so that whatever else the machine does
// falls on all of them alike.

bool verbose = false;

// The items, starting with a different one each round, so that none is
// always the first after a pause or the next after a given other.
template <typename T>
std::vector<std::reference_wrapper<T>> in_turn(std::vector<T>& items, int round) {
  std::vector<std::reference_wrapper<T>> order;
  for (std::size_t i = 0; i < items.size(); ++i)
    order.push_back(items[(i + static_cast<std::size_t>(round)) % items.size()]);
  return order;
}

void progress(const std::string& text) { std::cerr << "  " << text << std::endl; }

// The median of a timed series; with -v its spread too, on the error stream.
double summarise(const std::string& what, const std::vector<double>& values) {
  if (verbose && !values.empty()) {
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    std::fprintf(stderr,
                 "    %-34s n %3zu  min %7.3f  q1 %7.3f  median %7.3f  q3 %7.3f  max %7.3f\n",
                 what.c_str(), v.size(), v.front(), v[v.size() / 4], median(v), v[v.size() * 3 / 4],
                 v.back());
  }
  return median(values);
}

// A figure and how far its median may be off: the standard error of a
// median, from the spread of the series (0 for a count that never varies).
struct Figure {
  double value = std::nan("");
  double error = 0;
};

Figure figure_of(const std::string& what, const std::vector<double>& series) {
  Figure f{summarise(what, series), 0};
  if (series.size() >= 4) {
    std::vector<double> v = series;
    std::sort(v.begin(), v.end());
    const double spread = (v[v.size() * 3 / 4] - v[v.size() / 4]) / 1.349;
    f.error = 1.2533 * spread / std::sqrt(static_cast<double>(v.size()));
  }
  return f;
}

Figure exact(double value) { return {value, 0}; }

struct MenuProgram {
  std::string name;
  std::string command;
  std::string menu, moved;  // the settled screens: at start and after one Down
  std::vector<double> start_ms, start_bytes, move_ms, move_bytes;
  std::unique_ptr<Run> live;  // the last run, left in its menu
};

// The warm-up run: the screens that the timed runs wait for.
void learn_screens(MenuProgram& p, const fs::path& dir) {
  Run warm(p.name, p.command, dir);
  const Run::Mark start = warm.mark();
  warm.release();
  p.menu = warm.settle_after(start, start_quiet);
  const Run::Mark down = warm.mark();
  warm.keys("Down");
  p.moved = warm.settle_after(down, key_quiet);
  const Run::Mark up = warm.mark();
  warm.keys("Up");
  const std::string back = warm.settle_after(up, key_quiet);
  if (back != p.menu)
    fail(p.name + ": Up does not undo Down\nfirst:\n" + screen_of(p.menu).dump() + "after Down:\n" +
         screen_of(p.moved).dump() + "after Up:\n" + screen_of(back).dump());
}

void measure_starts(std::vector<MenuProgram>& programs, const fs::path& dir) {
  progress("time and bytes to the first frame");
  for (int round = 0; round < start_runs; ++round) {
    for (MenuProgram& p : in_turn(programs, round)) {
      auto run = std::make_unique<Run>(p.name, p.command, dir);
      const Run::Mark start = run->mark();
      const auto released = run->release();
      p.start_ms.push_back(ms_between(released, run->wait_for(p.menu, "the menu", start)));
      run->settle(start_quiet);
      p.start_bytes.push_back(static_cast<double>(run->output_size()));
      p.live = std::move(run);
    }
  }
}

void measure_moves(std::vector<MenuProgram>& programs) {
  progress("latency and bytes of one Down");
  for (int i = 0; i < key_presses; ++i) {
    for (MenuProgram& p : in_turn(programs, i)) {
      Run& run = *p.live;
      const std::size_t before = run.output_size();
      const Run::Mark sent = run.mark();
      run.keys("Down");
      p.move_ms.push_back(ms_between(sent.at, run.wait_for(p.moved, "the move", sent)));
      run.settle(key_quiet);
      p.move_bytes.push_back(static_cast<double>(run.output_size() - before));
      const Run::Mark back = run.mark();
      run.keys("Up");
      run.wait_for(p.menu, "the move back", back);
      run.settle(key_quiet);
    }
  }
}

struct Idle {
  double seconds = 0, exact = 0;
  long peak_kib = 0;
};

// All programs sit idle together, so the five seconds are spent once.
std::vector<Idle> measure_idle(const std::vector<Run*>& runs) {
  progress("CPU over " + std::to_string(idle_period.count()) + " idle seconds");
  std::vector<CpuUse> before;
  for (Run* run : runs) before.push_back(cpu_use(run->pid()));
  std::this_thread::sleep_for(idle_period);
  std::vector<Idle> idle;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const CpuUse after = cpu_use(runs[i]->pid());
    idle.push_back({after.seconds - before[i].seconds, after.exact - before[i].exact,
                    status_kib(runs[i]->pid(), "VmHWM")});
  }
  return idle;
}

struct TrueFigures {
  Figure from_menu, shell, shell_again;
};

double time_shell_true() {
  const auto start = Clock::now();
  run_quietly({"/bin/sh", "-c", "true"});
  return ms_between(start, Clock::now());
}

// RETURN on the entry that runs `true` (the second), to the menu back with
// the first entry highlighted; in turns with `sh -c true` started here, once
// after the same pause as the menu had and once more right after it (a
// processor that has just worked starts a program about twice as fast).
TrueFigures measure_true(MenuProgram& ours) {
  progress("running true from the menu, and sh -c true alone");
  Run& run = *ours.live;
  const Run::Mark down = run.mark();
  run.keys("Down");
  run.wait_for(ours.moved, "the second entry", down);
  const Run::Mark enter = run.mark();
  run.keys("Enter");
  const std::string back = run.settle_after(enter, start_quiet);
  if (back == ours.moved) fail("RETURN on the entry that runs true changed nothing");
  for (int i = 0; i < 3; ++i) time_shell_true();
  std::vector<double> from_menu, shell, shell_again;
  for (int i = 0; i < true_runs; ++i) {
    const Run::Mark again = run.mark();
    run.keys("Down");
    run.wait_for(ours.moved, "the second entry", again);
    run.settle(key_quiet);
    const Run::Mark sent = run.mark();
    run.keys("Enter");
    from_menu.push_back(ms_between(sent.at, run.wait_for(back, "the menu back", sent)));
    run.settle(key_quiet);
    shell.push_back(time_shell_true());
    shell_again.push_back(time_shell_true());
  }
  return {figure_of("LORAMENU running true, ms", from_menu), figure_of("sh -c true, ms", shell),
          figure_of("sh -c true right after, ms", shell_again)};
}

struct ArrowFigures {
  // After 10 presses, after 100,000 more, and after another 100,000.
  long rss[3] = {}, hwm[3] = {};
  double us_per_press = 0;
  double moves_drawn = 0;
};

// Presses that reach the program between the same two passes of its poll
// move the highlight once, so a batch moves it far less often than it holds
// presses; what is looked at is that the presses cost no memory. A second
// round tells a page touched once from growth that goes on.
ArrowFigures measure_many_arrows(Run& run, double bytes_per_move) {
  const int presses = arrow_batches * arrows_per_batch;
  progress("twice 100,000 arrow presses");
  ArrowFigures f;
  const Run::Mark few = run.mark();
  run.keys("-N 10 Down");
  run.settle_after(few, start_quiet);
  f.rss[0] = status_kib(run.pid(), "VmRSS");
  f.hwm[0] = status_kib(run.pid(), "VmHWM");
  for (int round = 1; round <= 2; ++round) {
    const std::size_t before = run.output_size();
    const Run::Mark start = run.mark();
    for (int i = 0; i < arrow_batches; ++i)
      run.keys("-N " + std::to_string(arrows_per_batch) + " Down");
    run.settle_after(start, 500ms, 120s);
    f.rss[round] = status_kib(run.pid(), "VmRSS");
    f.hwm[round] = status_kib(run.pid(), "VmHWM");
    if (round == 1) {
      f.us_per_press = ms_between(start.at, run.last_output()) * 1000 / presses;
      f.moves_drawn = static_cast<double>(run.output_size() - before) / bytes_per_move;
    }
  }
  return f;
}

// Rows first_row on show `count` lines of the file from first_line on, and
// prompt_row the pager's prompt.
std::function<bool(const std::string&)> page_shown(int first_row, int count, int first_line,
                                                   int prompt_row, std::string prompt) {
  return [=](const std::string& look) {
    const Screen s = screen_of(look);
    return s.row_text(first_row).rfind(line_label(first_line), 0) == 0 &&
           s.row_text(first_row + count - 1).rfind(line_label(first_line + count - 1), 0) == 0 &&
           s.row_text(prompt_row).find(prompt) != std::string::npos;
  };
}

struct Pager {
  std::string what;
  std::unique_ptr<Run> run;
  int page_lines = 0, first_row = 0, prompt_row = 0;
  std::string prompt, key;
  std::vector<double> ms;
};

// LORAMENU on the document entry `downs` below the first: the first page.
Pager open_loramenu_pager(const std::string& what, const std::string& binary, const fs::path& dir,
                          int downs) {
  auto run = std::make_unique<Run>("LORAMENU", shell_quote(binary), dir);
  Pager p{what, std::move(run), 16, 7, 23, "Hit C to continue", "C", {}};
  const Run::Mark start = p.run->mark();
  p.run->release();
  p.run->settle_after(start, start_quiet);
  // One press at a time: presses that come together move the highlight once.
  for (int i = 0; i < downs; ++i) {
    const Run::Mark down = p.run->mark();
    p.run->keys("Down");
    p.run->settle_after(down, key_quiet);
  }
  const Run::Mark enter = p.run->mark();
  p.run->keys("Enter");
  p.run->wait_until(page_shown(7, 16, 1, 23, p.prompt), "the first page", enter);
  p.run->settle(key_quiet);
  return p;
}

Pager open_less_pager(const std::string& what, const fs::path& dir, const std::string& file) {
  auto run = std::make_unique<Run>("less", "unset LESSOPEN LESSCLOSE LESS; less " + file, dir);
  Pager p{what, std::move(run), 24, 1, 25, ":", "Space", {}};
  const Run::Mark start = p.run->mark();
  p.run->release();
  p.run->wait_until(page_shown(1, 24, 1, 25, file), "the first page", start);
  p.run->settle(key_quiet);
  return p;
}

void page_in_turns(std::vector<Pager>& pagers) {
  progress("paging 1 MB and 1 GB");
  for (int page = 1; page <= pages_per_file; ++page) {
    for (Pager& p : in_turn(pagers, page)) {
      Run& run = *p.run;
      const Run::Mark sent = run.mark();
      run.keys(p.key);
      const auto shown = run.wait_until(
          page_shown(p.first_row, p.page_lines, page * p.page_lines + 1, p.prompt_row, p.prompt),
          "page " + std::to_string(page + 1), sent);
      p.ms.push_back(ms_between(sent.at, shown));
    }
  }
}

// ---------------------------------------------------------------------------
// The table

struct Row {
  std::string label;
  int decimals = 0;
  std::vector<std::optional<Figure>> figures;  // LORAMENU first, then the others
  std::optional<double> absolute_target;       // LORAMENU under this, not a ratio
};

std::string format_value(const std::optional<Figure>& figure, int decimals) {
  if (!figure || std::isnan(figure->value)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, figure->value);
  return text;
}

// Met: no higher than the best of the others. A tie: higher by less than
// twice the error of the two medians, which another run may well reverse.
std::string verdict(const Row& row, const std::optional<Figure>& ours,
                    const std::optional<Figure>& best) {
  if (!ours) return "-";
  if (row.absolute_target) return ours->value < *row.absolute_target ? "met" : "MISSED";
  if (!best) return "-";
  if (ours->value <= best->value) return "met";
  const double error = std::hypot(ours->error, best->error);
  if (ours->value - best->value < 2 * error) return "tie";
  return "MISSED";
}

void print_table(const std::vector<std::string>& columns, const std::vector<Row>& rows) {
  std::size_t label_width = 0;
  for (const Row& row : rows) label_width = std::max(label_width, row.label.size());
  constexpr int width = 10;
  std::printf("%-*s", static_cast<int>(label_width), "");
  for (const std::string& column : columns) std::printf("%*s", width, column.c_str());
  std::printf("%8s  %s\n", "ratio", "target");
  for (const Row& row : rows) {
    std::printf("%-*s", static_cast<int>(label_width), row.label.c_str());
    for (const auto& figure : row.figures)
      std::printf("%*s", width, format_value(figure, row.decimals).c_str());
    std::optional<Figure> best;
    for (std::size_t i = 1; i < row.figures.size(); ++i)
      if (row.figures[i] && (!best || row.figures[i]->value < best->value)) best = row.figures[i];
    const std::optional<Figure>& ours = row.figures.front();
    std::string ratio = "-";
    if (ours && best && best->value > 0) ratio = format_value(exact(ours->value / best->value), 2);
    std::printf("%8s  %s\n", ratio.c_str(), verdict(row, ours, best).c_str());
  }
}

double kib(long value) { return static_cast<double>(value); }

int run_all(const std::string& binary) {
  for (const char* tool : {"dialog", "whiptail", "less", "tmux"}) {
    if (first_line_of(std::string("command -v ") + tool).empty())
      fail(std::string(tool) + " is not installed (tools/install-deps dialog whiptail less)");
  }
  if (access(binary.c_str(), X_OK) != 0) fail("no program at " + binary);
  std::cerr << "LORAMENU against dialog, whiptail and less: about a minute\n";
  TempDir collection;
  write_collection(collection);
  const fs::path dir = collection.path();

  std::vector<MenuProgram> menus(3);
  menus[0].name = "LORAMENU";
  menus[0].command = shell_quote(binary);
  menus[1].name = "dialog";
  menus[1].command = menu_command("dialog");
  menus[2].name = "whiptail";
  menus[2].command = menu_command("whiptail");
  progress("warm-up runs");
  for (MenuProgram& p : menus) learn_screens(p, dir);
  measure_starts(menus, dir);
  measure_moves(menus);

  Pager less = open_less_pager("less", dir, "SMALL.TXT");
  const std::vector<Idle> idle =
      measure_idle({menus[0].live.get(), menus[1].live.get(), menus[2].live.get(), less.run.get()});
  less.run.reset();

  MenuProgram& ours = menus[0];
  const TrueFigures true_figures = measure_true(ours);
  const ArrowFigures arrows = measure_many_arrows(*ours.live, median(ours.move_bytes));
  const std::size_t least = least_bytes(screen_of(ours.menu), screen_of(ours.moved));

  std::vector<Pager> pagers;
  pagers.push_back(open_loramenu_pager("LORAMENU 1 MB", binary, dir, 0));
  pagers.push_back(open_loramenu_pager("LORAMENU 1 GB", binary, dir, 2));
  pagers.push_back(open_less_pager("less 1 MB", dir, "SMALL.TXT"));
  pagers.push_back(open_less_pager("less 1 GB", dir, "BIG.TXT"));
  page_in_turns(pagers);
  std::vector<Figure> page_ms, page_kib;
  for (Pager& p : pagers) {
    page_ms.push_back(figure_of(p.what + " ms a page", p.ms));
    page_kib.push_back(exact(kib(status_kib(p.run->pid(), "VmHWM"))));
  }

  auto menu_row = [&menus](std::vector<double> MenuProgram::*field, const std::string& what) {
    std::vector<std::optional<Figure>> figures;
    for (const MenuProgram& p : menus) figures.push_back(figure_of(p.name + " " + what, p.*field));
    figures.push_back(std::nullopt);
    return figures;
  };
  auto idle_row = [&idle](auto value) {
    std::vector<std::optional<Figure>> figures;
    for (const Idle& i : idle) figures.push_back(exact(value(i)));
    return figures;
  };
  auto pager_row = [](const std::vector<Figure>& figures, std::size_t mine, std::size_t theirs) {
    return std::vector<std::optional<Figure>>{figures[mine], std::nullopt, std::nullopt,
                                              figures[theirs]};
  };
  std::vector<Row> rows;
  rows.push_back({"time to the first frame, ms", 2, menu_row(&MenuProgram::start_ms, "start, ms"),
                  std::nullopt});
  rows.push_back({"bytes of the first frame", 0,
                  menu_row(&MenuProgram::start_bytes, "start, bytes"), std::nullopt});
  rows.push_back(
      {"Down: latency, ms", 2, menu_row(&MenuProgram::move_ms, "Down, ms"), std::nullopt});
  rows.push_back(
      {"Down: bytes", 0, menu_row(&MenuProgram::move_bytes, "Down, bytes"), std::nullopt});
  rows.push_back(
      {"CPU over 5 idle s, s", 2, idle_row([](const Idle& i) { return i.seconds; }), 0.01});
  rows.push_back({"  the same from schedstat, ms", 3,
                  idle_row([](const Idle& i) { return i.exact * 1e3; }), std::nullopt});
  rows.push_back({"peak memory (VmHWM), KiB", 0,
                  idle_row([](const Idle& i) { return kib(i.peak_kib); }), std::nullopt});
  rows.push_back({"paging 1 MB: ms a page", 2, pager_row(page_ms, 0, 2), std::nullopt});
  rows.push_back({"paging 1 GB: ms a page", 2, pager_row(page_ms, 1, 3), std::nullopt});
  rows.push_back({"paging 1 MB: VmHWM, KiB", 0, pager_row(page_kib, 0, 2), std::nullopt});
  rows.push_back({"paging 1 GB: VmHWM, KiB", 0, pager_row(page_kib, 1, 3), std::nullopt});

  std::printf("\nLORAMENU side by side: medians; ratio = LORAMENU / the best of the others\n");
  std::printf("(%s; %s; %s; %s)\n\n", first_line_of("dialog --version").c_str(),
              first_line_of("whiptail -v").c_str(), first_line_of("less --version").c_str(),
              first_line_of("tmux -V").c_str());
  print_table({"LORAMENU", "dialog", "whiptail", "less"}, rows);

  std::printf("\nLORAMENU alone\n");
  std::printf(
      "  running true from the menu: %.2f ms; sh -c true alone: %.2f ms, right after\n"
      "  another %.2f ms (ratios %.2f and %.2f)\n",
      true_figures.from_menu.value, true_figures.shell.value, true_figures.shell_again.value,
      true_figures.from_menu.value / true_figures.shell.value,
      true_figures.from_menu.value / true_figures.shell_again.value);
  const long first_growth = arrows.rss[1] - arrows.rss[0];
  const long second_growth = arrows.rss[2] - arrows.rss[1];
  std::printf("  VmRSS after 10 presses: %ld KiB; after 100,010: %ld KiB; after 200,010: %ld KiB\n",
              arrows.rss[0], arrows.rss[1], arrows.rss[2]);
  std::printf("  VmHWM after 10 presses: %ld KiB; after 100,010: %ld KiB; after 200,010: %ld KiB\n",
              arrows.hwm[0], arrows.hwm[1], arrows.hwm[2]);
  std::printf("  (ratio %.3f; %s)\n", kib(arrows.rss[1]) / kib(arrows.rss[0]),
              first_growth <= 0                         ? "flat, met"
              : second_growth <= 0 && first_growth <= 4 ? "one page once, then flat"
                                                        : "grows, MISSED");
  std::printf("  100,000 presses: %.2f us each, about %.0f moves drawn\n", arrows.us_per_press,
              arrows.moves_drawn);
  const double move = median(ours.move_bytes);
  std::printf(
      "  highlight move: %.0f bytes; the least for the rows it changes: %zu (ratio %.2f: %s)\n",
      move, least, move / static_cast<double>(least),
      move <= 2.0 * static_cast<double>(least) ? "within twice, met" : "MISSED");
  std::printf(
      "  (the least: for each row that changes, one cursor move to its first changed cell, then\n"
      "   the cells from there to its last changed one, with a colour change naming only what\n"
      "   changes wherever the colours differ from the cell before; none for the first)\n");
  return 0;
}

}  // namespace
}  // namespace loramenu::testing

int main(int argc, char** argv) {
  // Output piped into a pager that quits early must not end the run before
  // its temporary files and tmux servers are cleared away.
  signal(SIGPIPE, SIG_IGN);
  std::string binary = LORAMENU_BINARY;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-v") {
      loramenu::testing::verbose = true;
    } else if (arg.rfind("-", 0) == 0) {
      std::cerr << "usage: " << argv[0] << " [-v] [LORAMENU binary]\n";
      return 2;
    } else {
      binary = arg;
    }
  }
  try {
    return loramenu::testing::run_all(binary);
  } catch (const std::exception& e) {
    std::cerr << "side by side: " << e.what() << "\n";
    return 1;
  }
}
