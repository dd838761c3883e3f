// LORAMENU side by side with the programs people reach for to do the same
// jobs: dialog and whiptail for a menu of eight entries, less and less -z16
// for paging, and a C floor, a tiny C program that writes LORAMENU's own
// first frame in one write and its own reply to each key in another, for
// what a start and a key can cost at the least; and LORAMENU's bytes against
// the fewest that draw the same (support/byte_floor). Each program runs on a
// pseudo-terminal of the bench's own (pty_program), with no tmux between:
// tmux's trip for every reply would be added to every program alike and
// shrink every ratio towards 1. The peers run under tmux's TERM and under
// xterm's, since they draw differently under each, and LORAMENU is held
// against the best of either. Programs are measured in turns, so that
// whatever else the machine does falls on all alike, and every figure is a
// median of many runs, or for the tails under load a percentile of them.
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "e2e/driver/proc_walker.hpp"
#include "e2e/driver/process_runner.hpp"
#include "e2e/driver/test_files.hpp"
#include "pty_program.hpp"
#include "support/byte_floor.hpp"

extern char** environ;

namespace loramenu::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempDir;
using testing::trim_right;

// Repetitions: enough for a steady median, few enough for a run of a minute
// or two on two cores.
constexpr int start_runs = 15;
constexpr int key_presses = 100;
constexpr int cpu_press_blocks = 10;
constexpr int cpu_presses_per_block = 200;  // Down and Up in turn
constexpr int human_presses = 50;
constexpr auto human_gap = 300ms;
constexpr int true_runs = 30;
constexpr int load_presses = 2000;  // Down and Up in turn
constexpr int load_warm_up = 50;
constexpr int pages = 300;
constexpr int syscall_runs = 3;
constexpr int arrow_batches = 20;
constexpr int arrows_per_batch = 5000;
constexpr auto idle_period = 5s;

// A program is taken as settled once it has written nothing for this long.
constexpr auto start_quiet = 200ms;
constexpr auto key_quiet = 20ms;
// A resident set may differ by a page from one look to the next for
// nothing the program did (a page of stack or of the allocator touched).
constexpr long page_kib = 4;

// What tmux 3.3a gives its panes, and the terminal most windows claim.
const std::string tmux_term = "tmux-256color";
const std::string xterm_term = "xterm-256color";

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

void progress(const std::string& text) { std::cerr << "  " << text << std::endl; }

// ---------------------------------------------------------------------------
// Figures

bool verbose = false;
std::vector<std::string> spreads;  // printed under the table with -v

double median(std::vector<double> values) {
  if (values.empty()) return std::nan("");
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// A figure and how far its median may be off: the standard error of a
// median, from the spread of the series (0 for a count that never varies).
struct Figure {
  double value = std::nan("");
  double error = 0;
  bool known() const { return !std::isnan(value); }
};

Figure figure_of(const std::vector<double>& series) {
  if (series.empty()) return {};
  std::vector<double> v = series;
  std::sort(v.begin(), v.end());
  Figure f{median(v), 0};
  if (v.size() >= 4) {
    const double spread = (v[v.size() * 3 / 4] - v[v.size() / 4]) / 1.349;
    f.error = 1.2533 * spread / std::sqrt(static_cast<double>(v.size()));
  }
  return f;
}

// The figure, with its spread kept for -v.
Figure shown_figure(const std::string& what, const std::vector<double>& series) {
  const Figure f = figure_of(series);
  if (series.empty()) return f;
  std::vector<double> v = series;
  std::sort(v.begin(), v.end());
  char line[200];
  std::snprintf(
      line, sizeof line, "  %-44s n %4zu  min %9.3f  q1 %9.3f  median %9.3f  q3 %9.3f  max %9.3f",
      what.c_str(), v.size(), v.front(), v[v.size() / 4], f.value, v[v.size() * 3 / 4], v.back());
  spreads.push_back(line);
  return f;
}

Figure exact(double value) { return {value, 0}; }

// ---------------------------------------------------------------------------
// Files

// Words of every length, for text that a cell diff cannot skip through.
const std::vector<std::string> words = {
    "a",        "an",        "the",           "of",      "to",       "in",
    "it",       "is",        "was",           "for",     "on",       "and",
    "menu",     "file",      "line",          "page",    "disk",     "entry",
    "screen",   "printer",   "program",       "command", "keyboard", "PATH",
    "AUTOEXEC", "directory", "configuration", "memory",  "drive",    "C:",
    "copy",     "format",    "backup",        "restore", "1989,",    "12.",
    "(see",     "below)",    "quickly",       "never",   "always",   "sometimes",
    "network",  "modem",     "dial",          "baud",    "2400",     "settings",
    "change;",  "press",     "RETURN",        "ESC",     "F1",       "help",
    "about",    "order",     "form",          "number:", "name",     "address",
    "total",    "$19.95",    "shipping"};

// Lines of varied length and words, some indented, some empty, as a manual
// has them; CR LF ends, as a DOS editor leaves them. The same every run.
std::vector<std::string> varied_lines(int count) {
  std::mt19937 random(14);
  std::uniform_int_distribution<int> length(0, 72), pick(0, static_cast<int>(words.size()) - 1),
      kind(0, 11), indent(2, 8);
  std::vector<std::string> lines;
  for (int n = 0; n < count; ++n) {
    const int k = kind(random);
    std::string line;
    if (k == 0) {
      lines.push_back(line);
      continue;
    }
    if (k <= 2) line.assign(static_cast<std::size_t>(indent(random)), ' ');
    const std::size_t target = static_cast<std::size_t>(length(random)) + 1;
    while (line.size() < target) {
      const std::string& word = words[static_cast<std::size_t>(pick(random))];
      if (line.size() + word.size() + 1 > 72) break;
      if (!line.empty() && line.back() != ' ') line += ' ';
      line += word;
    }
    if (line.find_first_not_of(' ') == std::string::npos) line = words[2];
    lines.push_back(line);
  }
  return lines;
}

constexpr std::size_t gib = 1024ull * 1024 * 1024;

// The text, then a hole to a gibibyte: paging reads only the start, and the
// hole costs neither disk nor time, but the size is there for the memory
// rows.
void write_document(const TempDir& dir, const std::string& name,
                    const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  fs::resize_file(dir.write_file(name, text), gib);
}

// The eight names both menu programs and LORAMENU show.
const std::vector<std::string> entry_names = {"Read the manual", "Run true", "Read the big one",
                                              "List the files",  "Today",    "Browse folder",
                                              "Order form",      "About"};

void write_collection(const TempDir& dir, const std::vector<std::string>& lines) {
  std::string records;
  const std::vector<std::string> arguments = {"VARIED.TXT", "true",  "VARIED.TXT", "FILES.LST",
                                              "date",       "ls -l", "ORDER.FRM",  "ABOUT.TXT"};
  const std::vector<std::string> kinds = {"2", "1", "2", "3", "1", "4", "5", "2"};
  for (std::size_t i = 0; i < entry_names.size(); ++i)
    records += entry_names[i] + "," + arguments[i] + "," + kinds[i] + "\r\n";
  dir.write_file("LORAMENU.CMD", records);
  write_document(dir, "VARIED.TXT", lines);
}

std::vector<std::string> menu_argv(const std::string& program) {
  std::vector<std::string> argv = {program, "--menu", "Choose a command", "18", "50", "8"};
  for (std::size_t i = 0; i < entry_names.size(); ++i) {
    argv.push_back(std::to_string(i + 1));
    argv.push_back(entry_names[i]);
  }
  return argv;
}

std::vector<std::string> environment_for(const std::string& term) {
  std::vector<std::string> env = {"TERM=" + term, "LANG=C.UTF-8", "LESSHISTFILE=-"};
  for (const char* name : {"PATH", "HOME"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  return env;
}

// ---------------------------------------------------------------------------
// The C floor: LORAMENU's first frame, captured this run, in one write from
// a program that does nothing else; then for each key read, the bytes
// LORAMENU wrote for it, in one write: a Down after the frame, an Up, and
// then a Down and an Up after an Up for ever after, as the bench presses
// them.

std::string c_array(const std::string& name, const std::string& bytes) {
  std::string source = "static const unsigned char " + name + "[] = {";
  char byte[8];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(byte, sizeof byte, "%s%u,", i % 24 == 0 ? "\n" : "",
                  static_cast<unsigned char>(bytes[i]));
    source += byte;
  }
  return source + "};\n";
}

std::string c_floor_source(const std::string& frame, const std::vector<std::string>& replies) {
  if (replies.size() != 4) fail("the C floor needs four replies to keys");
  std::string source =
      "#include <termios.h>\n"
      "#include <unistd.h>\n" +
      c_array("frame", frame);
  for (std::size_t i = 0; i < replies.size(); ++i)
    source += c_array("reply" + std::to_string(i), replies[i]);
  source +=
      "static const unsigned char *const reply[] = {reply0, reply1, reply2, reply3};\n"
      "static const unsigned long size[] = {sizeof reply0, sizeof reply1, sizeof reply2,\n"
      "                                     sizeof reply3};\n"
      "int main(void) {\n"
      "  struct termios t;\n"
      "  unsigned long n;\n"
      "  char key[64];\n"
      // Raw, as LORAMENU makes it: keys one at a time, no echo, and the
      // bytes out as they are.
      "  if (tcgetattr(0, &t) == 0) {\n"
      "    t.c_iflag &= ~(tcflag_t)(ICRNL | IXON);\n"
      "    t.c_oflag &= ~(tcflag_t)OPOST;\n"
      "    t.c_lflag &= ~(tcflag_t)(ICANON | ECHO | ISIG | IEXTEN);\n"
      "    t.c_cc[VMIN] = 1;\n"
      "    t.c_cc[VTIME] = 0;\n"
      "    tcsetattr(0, TCSANOW, &t);\n"
      "  }\n"
      "  if (write(1, frame, sizeof frame) != (ssize_t)sizeof frame) return 1;\n"
      "  for (n = 0;; ++n) {\n"
      "    const unsigned long i = n < 4 ? n : 2 + n % 2;\n"
      "    if (read(0, key, sizeof key) <= 0) return 0;\n"
      "    if (write(1, reply[i], size[i]) != (ssize_t)size[i]) return 1;\n"
      "  }\n"
      "}\n";
  return source;
}

fs::path build_c_floor(const TempDir& dir, const std::string& frame,
                       const std::vector<std::string>& replies) {
  const fs::path source = dir.write_file("floor.c", c_floor_source(frame, replies));
  const fs::path binary = dir.path() / "c_floor";
  const testing::ProcessResult built = testing::run_process(
      {LORAMENU_C_COMPILER, "-O2", "-o", binary.string(), source.string()}, 60s);
  if (built.status != 0) fail("cannot build the C floor:\n" + built.err);
  return binary;
}

// ---------------------------------------------------------------------------
// Start-up system calls

struct SystemCalls {
  double total = 0;
  std::map<std::string, long> by_name;
};

const bool have_strace = !find_program("strace").empty();

// `strace -c -f` summary: the calls column of each row, and of the total.
SystemCalls parse_strace_summary(const std::string& text) {
  SystemCalls calls;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string field; fields >> field;) f.push_back(field);
    if (f.size() < 5 || !std::isdigit(static_cast<unsigned char>(f[0][0]))) continue;
    const long count = std::stol(f[3]);
    if (f.back() == "total")
      calls.total = static_cast<double>(count);
    else
      calls.by_name[f.back()] = count;
  }
  return calls;
}

// The calls a program makes until it waits with its first screen shown:
// under strace, the process (and every thread and child of it) is killed
// there, so the wait it sleeps in is not counted, nor any way out. Without
// strace, the kernel's counters of read and write calls, which is all of
// them it keeps.
SystemCalls count_start_calls(Launch launch, const std::function<bool(PtyProgram&)>& shown,
                              const TempDir& scratch) {
  if (!have_strace) {
    PtyProgram run(launch);
    run.collect(
        run.release(), [&] { return shown(run); }, start_quiet);
    const std::string io = testing::proc_file(run.pid(), "io");
    SystemCalls calls;
    calls.total = static_cast<double>(testing::status_field(io, "syscr").value_or(0) +
                                      testing::status_field(io, "syscw").value_or(0));
    return calls;
  }
  const fs::path summary = scratch.path() / "strace.txt";
  std::vector<std::string> argv = {"strace", "-f", "-c", "-o", summary.string(), "--"};
  argv.insert(argv.end(), launch.argv.begin(), launch.argv.end());
  launch.argv = argv;
  PtyProgram run(launch);
  run.collect(
      run.release(), [&] { return shown(run); }, start_quiet);
  for (pid_t traced : testing::children_of(run.pid())) kill(traced, SIGKILL);
  if (!run.wait_exit(10s)) fail(launch.name + ": strace did not end");
  return parse_strace_summary(testing::read_file(summary));
}

// ---------------------------------------------------------------------------
// Where the bytes go

struct ByteKinds {
  std::size_t total = 0, spaces = 0, text = 0, glyph_bytes = 0;
  std::size_t colours = 0, colour_bytes = 0, moves = 0, move_bytes = 0;
  std::size_t erases = 0, erase_bytes = 0, others = 0, other_bytes = 0;
};

ByteKinds kinds_of(std::string_view bytes) {
  ByteKinds k;
  k.total = bytes.size();
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) ++end;
      const char final = end < bytes.size() ? bytes[end] : '?';
      const std::size_t length = std::min(end + 1, bytes.size()) - i;
      if (final == 'm') {
        ++k.colours;
        k.colour_bytes += length;
      } else if (std::strchr("HfABCDEFGd`ae", final)) {
        ++k.moves;
        k.move_bytes += length;
      } else if (std::strchr("JKX", final)) {
        ++k.erases;
        k.erase_bytes += length;
      } else {
        ++k.others;
        k.other_bytes += length;
      }
      i += length;
    } else if (b == 0x1b) {
      // ESC ( 0 and the like take a third byte.
      const std::size_t length = i + 2 < bytes.size() && std::strchr("()*+", bytes[i + 1]) ? 3 : 2;
      ++k.others;
      k.other_bytes += std::min(length, bytes.size() - i);
      i += length;
    } else {
      if (b == '\r' || b == '\n' || b == '\b') {
        ++k.moves;
        ++k.move_bytes;
      } else if (b == ' ') {
        ++k.spaces;
      } else if (b > 0x20 && b < 0x7f) {
        ++k.text;
      } else if (b >= 0x80) {
        ++k.glyph_bytes;
      } else {
        ++k.others;
        ++k.other_bytes;
      }
      ++i;
    }
  }
  return k;
}

// ---------------------------------------------------------------------------
// The floor: the fewest bytes found that draw the same cells (byte_floor),
// each proven by replaying it into libvterm after what came before.

std::string proven_floor(std::string_view history, std::string_view reply,
                         testing::FloorOptions options = {}) {
  const std::string whole = std::string(history) + std::string(reply);
  const testing::TerminalAfter after = testing::terminal_after(whole);
  // Before the first frame nothing about the terminal is known.
  const testing::TerminalBefore before =
      history.empty() ? testing::TerminalBefore{} : testing::terminal_before(history);
  const std::string floor = testing::floor_bytes(before, after, options);
  const std::string wrong = testing::replay_difference(history, floor, after);
  if (!wrong.empty())
    fail("the floor does not draw what LORAMENU drew: " + wrong + "\n  " +
         testing::readable_bytes(floor, 400));
  return floor;
}

struct Floors {
  std::size_t frame = 0, frame_rep = 0;
  // The first Down after the first frame, and a Down after an Up, as the
  // timed presses are; LORAMENU's bytes for the first.
  std::size_t down_first = 0, down = 0, ours_down_first = 0;
  std::vector<double> page, page_rep;  // for each page paged
  std::string down_bytes;              // the floor's own Down, to show
  // Replies of LORAMENU's shorter than their floor: ways the search lacks.
  int under = 0;
};

std::string under_floor_note(const Floors& f) {
  if (f.under == 0) return {};
  return "  LORAMENU wrote fewer bytes than the floor " + std::to_string(f.under) +
         " times: the search lacks a way of drawing that LORAMENU has\n";
}

// ---------------------------------------------------------------------------
// The programs

// The items, starting with a different one each round, so that none is
// always the first after a pause or the next after a given other.
template <typename T>
std::vector<T*> in_turn(const std::vector<T*>& items, int round) {
  std::vector<T*> order;
  for (std::size_t i = 0; i < items.size(); ++i)
    order.push_back(items[(i + static_cast<std::size_t>(round)) % items.size()]);
  return order;
}

template <typename T>
std::vector<T*> pointers(std::vector<T>& items) {
  std::vector<T*> out;
  for (T& item : items) out.push_back(&item);
  return out;
}

struct Menu {
  std::string column;  // the heading of its column
  std::string peer;    // dialog or whiptail; empty for LORAMENU and the floor
  Launch launch;
  std::string menu, moved;  // the settled screens: at start and after one Down
  std::string first_frame;  // bytes of the warm-up's first frame
  std::string down_reply;   // bytes of one Down
  Floors floors;            // LORAMENU's alone
  // LORAMENU's replies to Down and Up after the frame, then after an Up.
  std::vector<std::string> key_replies;
  std::vector<double> start_ms, start_bytes, down_first_ms, down_shown_ms, down_bytes;
  std::vector<double> start_calls;
  std::map<std::string, long> calls_by_name;
  std::optional<double> cpu_us_per_key;
  std::vector<double> human_cpu_us;  // each press, 0.3 s apart
  std::vector<double> loaded_ms[2];  // key to frame under busy loops, not niced and niced
  std::optional<double> idle_s;
  std::optional<double> peak_kib;
  std::unique_ptr<PtyProgram> live;  // the last run, left in its menu
};

Menu make_menu(const std::string& column, const std::string& peer, Launch launch) {
  Menu m;
  m.column = column;
  m.peer = peer;
  m.launch = std::move(launch);
  return m;
}

// The warm-up run: the screens that the timed runs wait for; for LORAMENU,
// also the floors of its first frame and of a Down.
void learn_menu(Menu& m) {
  PtyProgram run(m.launch);
  m.first_frame = run.settle(run.release(), start_quiet).all_bytes();
  m.menu = run.snapshot();
  const std::string down = run.settle(run.send(Key::Down), key_quiet).all_bytes();
  m.moved = run.snapshot();
  if (m.moved == m.menu) fail(m.column + ": Down changed nothing on\n" + run.dump());
  const std::string up = run.settle(run.send(Key::Up), key_quiet).all_bytes();
  if (run.snapshot() != m.menu) fail(m.column + ": Up does not undo Down\n" + run.dump());
  if (m.column != "LORAMENU") return;
  const std::string after_up = run.history();
  const std::string again = run.settle(run.send(Key::Down), key_quiet).all_bytes();
  if (run.snapshot() != m.moved) fail(m.column + ": a second Down shows otherwise");
  const std::string up_again = run.settle(run.send(Key::Up), key_quiet).all_bytes();
  if (run.snapshot() != m.menu) fail(m.column + ": a second Up shows otherwise");
  m.key_replies = {down, up, again, up_again};
  progress("the floors of LORAMENU's first frame and Down");
  m.floors.frame = proven_floor("", m.first_frame).size();
  m.floors.frame_rep = proven_floor("", m.first_frame, {.repeat = true}).size();
  m.floors.ours_down_first = down.size();
  m.down_reply = again;
  m.floors.down_first = proven_floor(m.first_frame, down).size();
  m.floors.down_bytes = proven_floor(after_up, again);
  m.floors.down = m.floors.down_bytes.size();
  Floors& f = m.floors;
  f.under +=
      (m.first_frame.size() < f.frame) + (down.size() < f.down_first) + (again.size() < f.down);
}

void measure_starts(std::vector<Menu>& menus) {
  progress("time and bytes to the first frame");
  for (int round = 0; round < start_runs; ++round) {
    for (Menu* m : in_turn(pointers(menus), round)) {
      m->live.reset();
      auto run = std::make_unique<PtyProgram>(m->launch);
      const Reply r = run->collect_screen(run->release(), m->menu, start_quiet);
      m->start_ms.push_back(r.ms_to_shown());
      m->start_bytes.push_back(static_cast<double>(r.bytes()));
      m->live = std::move(run);
    }
  }
}

void measure_moves(std::vector<Menu*> menus) {
  progress("latency and bytes of one Down");
  for (int i = 0; i < key_presses; ++i) {
    for (Menu* m : in_turn(menus, i)) {
      PtyProgram& run = *m->live;
      const Reply down = run.collect_screen(run.send(Key::Down), m->moved, key_quiet);
      m->down_first_ms.push_back(down.ms_to_first_byte());
      m->down_shown_ms.push_back(down.ms_to_shown());
      m->down_bytes.push_back(static_cast<double>(down.bytes()));
      m->down_reply = down.all_bytes();
      run.collect_screen(run.send(Key::Up), m->menu, key_quiet);
    }
  }
}

double cpu_seconds(pid_t pid) {
  const std::optional<testing::ProcessStat> stat = testing::process_state(pid);
  if (!stat) fail("process " + std::to_string(pid) + " has gone");
  return static_cast<double>(stat->cpu_ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The nanoseconds a process's threads have run, as the scheduler counts
// them (the first field of schedstat): exact where the ticks of stat are
// 10 ms, so that one key press can be told.
double cpu_ns(pid_t pid) {
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  double total = 0;
  bool any = false;
  std::error_code error;
  for (const fs::directory_entry& task : fs::directory_iterator(tasks, error)) {
    std::istringstream fields(testing::read_file(task.path() / "schedstat"));
    double ns = 0;
    if (fields >> ns) {
      total += ns;
      any = true;
    }
  }
  if (!any) fail("no schedstat for process " + std::to_string(pid));
  return total;
}

// Over thousands of presses, one at a time (each sent once the last has
// shown), the run time counted, divided.
void measure_cpu_per_key(std::vector<Menu*> menus) {
  progress("CPU per key press, back to back");
  std::vector<double> before;
  for (Menu* m : menus) before.push_back(cpu_ns(m->live->pid()));
  for (int block = 0; block < cpu_press_blocks; ++block) {
    for (Menu* m : in_turn(menus, block)) {
      PtyProgram& run = *m->live;
      for (int i = 0; i < cpu_presses_per_block; i += 2) {
        run.collect(
            run.send(Key::Down), [&] { return run.snapshot() == m->moved; }, 0ms);
        run.collect(
            run.send(Key::Up), [&] { return run.snapshot() == m->menu; }, 0ms);
      }
      run.settle(run.send(Key::Down), key_quiet);
      run.collect_screen(run.send(Key::Up), m->menu, key_quiet);
    }
  }
  const int presses = cpu_press_blocks * (cpu_presses_per_block + 2);
  for (std::size_t i = 0; i < menus.size(); ++i)
    menus[i]->cpu_us_per_key = (cpu_ns(menus[i]->live->pid()) - before[i]) / 1e3 / presses;
}

// Presses as a person makes them, 0.3 s apart, each program's in the same
// round: what a press costs a program woken from a long sleep, its caches
// cold. The count is read just before each press, so each difference holds
// all a press made the program do, however long after the screen it went on.
void measure_cpu_human_pace(std::vector<Menu*> menus) {
  progress("CPU per key press, 0.3 s apart (" +
           std::to_string(human_presses * human_gap.count() / 1000) + " s)");
  std::vector<double> last(menus.size(), std::nan(""));
  for (int round = 0; round <= human_presses; ++round) {
    const Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < menus.size(); ++i) {
      const std::size_t at = (i + static_cast<std::size_t>(round)) % menus.size();
      Menu& m = *menus[at];
      const double now = cpu_ns(m.live->pid());
      if (round > 0) m.human_cpu_us.push_back((now - last[at]) / 1e3);
      last[at] = now;
      if (round == human_presses) continue;
      PtyProgram& run = *m.live;
      const bool down = round % 2 == 0;
      run.collect(
          run.send(down ? Key::Down : Key::Up),
          [&] { return run.snapshot() == (down ? m.moved : m.menu); }, 0ms);
    }
    std::this_thread::sleep_until(start + human_gap);
  }
}

// A busy loop on every core, niced to the least priority or not: what a
// build or a video beside the menu does to how soon a key shows.
class BusyLoops {
 public:
  explicit BusyLoops(bool niced) {
    const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    for (long i = 0; i < cores; ++i) {
      const pid_t parent = getpid();
      const pid_t pid = fork();
      if (pid == 0) {
        // A bench stopped by a signal must not leave the loops spinning.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(0);
        if (niced) setpriority(PRIO_PROCESS, 0, 19);
        for (;;) __asm__ volatile("");
      }
      if (pid < 0) fail("cannot start a busy loop");
      pids_.push_back(pid);
    }
  }
  ~BusyLoops() {
    for (pid_t pid : pids_) kill(pid, SIGKILL);
    for (pid_t pid : pids_)
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;
  std::size_t count() const { return pids_.size(); }

 private:
  std::vector<pid_t> pids_;
};

// Key to frame shown, each press sent once the last has shown, a press to
// each program in turn, so that whatever the load does at a moment falls
// on all of them alike.
void measure_under_load(std::vector<Menu*> menus) {
  for (const bool niced : {false, true}) {
    const BusyLoops load(niced);
    progress("key to frame under " + std::to_string(load.count()) + " busy loops" +
             (niced ? ", niced" : ""));
    // The scheduler spreads the new loops over the cores for a while, and
    // the presses then would fall on whichever program came first: they
    // are made, and not counted.
    std::this_thread::sleep_for(500ms);
    for (int press = -load_warm_up; press < load_presses; ++press) {
      const bool down = press % 2 == 0;
      for (Menu* m : in_turn(menus, (press + load_warm_up) / 2)) {
        PtyProgram& run = *m->live;
        const Reply r = run.collect(
            run.send(down ? Key::Down : Key::Up),
            [&] { return run.snapshot() == (down ? m->moved : m->menu); }, 0ms);
        if (press >= 0) m->loaded_ms[niced ? 1 : 0].push_back(r.ms_to_shown());
      }
    }
  }
}

// The value that `fraction` of the series is at or below (nearest rank).
double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return std::nan("");
  std::sort(values.begin(), values.end());
  const auto rank =
      static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

// Where that value may lie, 95 times in 100: the ranks an order statistic
// takes around its own by the binomial spread.
std::pair<double, double> percentile_interval(std::vector<double> values, double fraction) {
  if (values.empty()) return {std::nan(""), std::nan("")};
  std::sort(values.begin(), values.end());
  const double n = static_cast<double>(values.size());
  const double spread = 1.96 * std::sqrt(n * fraction * (1 - fraction));
  auto at = [&](double rank) {
    const double clamped = std::clamp(std::ceil(rank), 1.0, n);
    return values[static_cast<std::size_t>(clamped) - 1];
  };
  return {at(fraction * n - spread), at(fraction * n + spread)};
}

struct Pager {
  std::string column;
  std::string peer;  // "less -z16" or "less"; empty for LORAMENU
  Launch launch;
  int first_row = 1, rows = 24, step = 24;
  Key key = Key::Space;
  std::vector<double> page_bytes, first_ms, last_ms, start_calls, cpu_us;
  std::string page_reply;
  // LORAMENU's: where each page's reply lies in the history.
  std::vector<std::pair<std::size_t, std::size_t>> page_spans;
  std::optional<double> peak_kib, idle_s;
  std::unique_ptr<PtyProgram> run;
};

Pager make_pager(const std::string& column, const std::string& peer, Launch launch, int first_row,
                 int rows, int step, Key key) {
  Pager p;
  p.column = column;
  p.peer = peer;
  p.launch = std::move(launch);
  p.first_row = first_row;
  p.rows = rows;
  p.step = step;
  p.key = key;
  return p;
}

// The pager's rows show the document's lines from `first` (1-based) on.
bool page_shows(const PtyProgram& run, const Pager& p, const std::vector<std::string>& lines,
                int first) {
  for (int i = 0; i < p.rows; ++i) {
    const std::size_t n = static_cast<std::size_t>(first - 1 + i);
    if (n >= lines.size()) return false;
    if (trim_right(run.terminal().row_text(p.first_row + i)) != trim_right(lines[n])) return false;
  }
  return true;
}

// The first page on the screen: less shows it at start, LORAMENU once
// RETURN is pressed on the manual's entry, the first.
void open_pager(Pager& p, const std::vector<std::string>& lines) {
  p.run = std::make_unique<PtyProgram>(p.launch);
  PtyProgram& run = *p.run;
  auto first_page = [&] { return page_shows(run, p, lines, 1); };
  if (p.peer.empty()) {
    run.settle(run.release(), start_quiet);
    run.collect(run.send(Key::Enter), first_page, key_quiet);
  } else {
    run.collect(run.release(), first_page, start_quiet);
  }
}

void page_in_turns(std::vector<Pager>& pagers, const std::vector<std::string>& lines) {
  progress("paging varied text");
  for (int page = 1; page <= pages; ++page) {
    for (Pager* p : in_turn(pointers(pagers), page)) {
      PtyProgram& run = *p->run;
      const std::size_t from = run.history().size();
      const double cpu_before = cpu_ns(run.pid());
      const Reply r = run.collect(
          run.send(p->key), [&] { return page_shows(run, *p, lines, page * p->step + 1); },
          key_quiet);
      // Read once the program has fallen quiet, so all the page cost is in.
      p->cpu_us.push_back((cpu_ns(run.pid()) - cpu_before) / 1e3);
      if (p->peer.empty()) p->page_spans.push_back({from, run.history().size()});
      p->page_bytes.push_back(static_cast<double>(r.bytes()));
      p->first_ms.push_back(r.ms_to_first_byte());
      p->last_ms.push_back(r.ms_to_last_byte());
      p->page_reply = r.all_bytes();
    }
  }
}

// The floor of each page LORAMENU paged, from the terminal as it was.
void page_floors(Menu& ours, const Pager& viewer) {
  progress("the floors of LORAMENU's pages");
  const std::string& history = viewer.run->history();
  for (const auto& [from, to] : viewer.page_spans) {
    const std::string_view before = std::string_view(history).substr(0, from);
    const std::string_view reply = std::string_view(history).substr(from, to - from);
    ours.floors.page.push_back(static_cast<double>(proven_floor(before, reply).size()));
    if (static_cast<double>(reply.size()) < ours.floors.page.back()) ++ours.floors.under;
    ours.floors.page_rep.push_back(
        static_cast<double>(proven_floor(before, reply, {.repeat = true}).size()));
  }
}

// All live programs sit idle together, so the five seconds are spent once.
void measure_idle(std::vector<Menu>& menus, std::vector<Pager>& pagers) {
  progress("CPU over " + std::to_string(idle_period.count()) + " idle seconds");
  std::vector<std::pair<PtyProgram*, std::optional<double>*>> all;
  for (Menu& m : menus) all.push_back({m.live.get(), &m.idle_s});
  for (Pager& p : pagers) all.push_back({p.run.get(), &p.idle_s});
  std::vector<double> before;
  for (auto& [run, out] : all) before.push_back(cpu_seconds(run->pid()));
  std::this_thread::sleep_for(idle_period);
  for (std::size_t i = 0; i < all.size(); ++i)
    *all[i].second = cpu_seconds(all[i].first->pid()) - before[i];
}

std::optional<double> peak_kib(pid_t pid) {
  const std::optional<std::uint64_t> hwm = testing::status_number(pid, "VmHWM");
  if (!hwm) return std::nullopt;
  return static_cast<double>(*hwm);
}

double rss_kib(pid_t pid, const char* field) {
  const std::optional<std::uint64_t> value = testing::status_number(pid, field);
  if (!value) fail(std::string("no ") + field + " for process " + std::to_string(pid));
  return static_cast<double>(*value);
}

// `sh -c true` started here and waited for, as the menu starts a command.
double time_shell_true() {
  char sh[] = "sh", dash_c[] = "-c", command[] = "true";
  char* argv[] = {sh, dash_c, command, nullptr};
  const Clock::time_point start = Clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ);
  if (spawned != 0) fail(std::string("cannot start sh: ") + std::strerror(spawned));
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return ms_between(start, Clock::now());
}

struct TrueFigures {
  std::vector<double> trip_ms, trip_bytes, shell_ms, shell_again_ms;
  std::string trip_reply;
};

// RETURN on the entry that runs `true` (the second), to the menu back with
// the first entry highlighted; in turns with `sh -c true` started here, once
// after the same pause as the menu had and once more right after it (a
// processor that has just worked starts a program about twice as fast).
TrueFigures measure_true(Menu& ours) {
  progress("running true from the menu, and sh -c true alone");
  PtyProgram& run = *ours.live;
  run.collect_screen(run.send(Key::Down), ours.moved, key_quiet);
  run.settle(run.send(Key::Enter), start_quiet);
  const std::string back = run.snapshot();
  if (back == ours.moved) fail("RETURN on the entry that runs true changed nothing");
  for (int i = 0; i < 3; ++i) time_shell_true();
  TrueFigures f;
  for (int i = 0; i < true_runs; ++i) {
    run.collect_screen(run.send(Key::Down), ours.moved, key_quiet);
    const Reply r = run.collect_screen(run.send(Key::Enter), back, key_quiet);
    f.trip_ms.push_back(r.ms_to_shown());
    f.trip_bytes.push_back(static_cast<double>(r.bytes()));
    f.trip_reply = r.all_bytes();
    f.shell_ms.push_back(time_shell_true());
    f.shell_again_ms.push_back(time_shell_true());
  }
  // Back to the first entry's menu for what comes after.
  if (run.snapshot() != ours.menu) run.settle(run.send(Key::Up), key_quiet);
  return f;
}

struct ArrowFigures {
  // After 10 presses, after 100,000 more, and after another 100,000.
  double rss[3] = {}, hwm[3] = {};
  double us_per_press = 0;
  // Presses the program never read: it stopped taking keys.
  std::size_t unread = 0;
  int rounds = 0;  // rounds done, up to 2
};

// Presses that come in one read are taken one at a time, so a batch moves
// the highlight as often as it holds presses; what is looked at is that
// the presses cost no memory. A second round tells a page touched once from
// growth that goes on.
ArrowFigures measure_many_arrows(PtyProgram& run) {
  progress("twice 100,000 arrow presses");
  ArrowFigures f;
  const std::string_view down = run.key_bytes(Key::Down);
  std::string ten, batch;
  for (int i = 0; i < 10; ++i) ten += down;
  for (int i = 0; i < arrows_per_batch; ++i) batch += down;
  run.flood(ten, 200ms);
  f.rss[0] = rss_kib(run.pid(), "VmRSS");
  f.hwm[0] = rss_kib(run.pid(), "VmHWM");
  for (int round = 1; round <= 2; ++round) {
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    for (int i = 0; i < arrow_batches && f.unread == 0; ++i) {
      const PtyProgram::Flooded flooded = run.flood(batch, 0ms);
      last = std::max(last, flooded.last_output);
      // A batch written whole leaves nothing unread; one cut short, the
      // rest of it and every batch after it.
      if (flooded.unwritten != 0)
        f.unread = flooded.unwritten / down.size() +
                   static_cast<std::size_t>(arrow_batches - 1 - i) * arrows_per_batch;
    }
    if (f.unread != 0) return f;
    last = std::max(last, run.flood("", 500ms).last_output);
    f.rss[round] = rss_kib(run.pid(), "VmRSS");
    f.hwm[round] = rss_kib(run.pid(), "VmHWM");
    f.rounds = round;
    if (round == 1)
      f.us_per_press = ms_between(start, last) * 1000 / (arrow_batches * arrows_per_batch);
  }
  return f;
}

// ---------------------------------------------------------------------------
// The tables

struct Row {
  std::string label;
  int decimals = 0;
  std::vector<std::optional<Figure>> figures;  // one for each column
};

std::string format_number(double value, int decimals) {
  if (std::isnan(value)) return "-";
  char text[40];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  // Thousands apart, for the byte counts.
  const std::string plain = text;
  const std::size_t sign = plain[0] == '-' ? 1 : 0;
  const std::size_t digits = std::min(plain.find('.'), plain.size()) - sign;
  std::string out = plain.substr(0, sign);
  for (std::size_t i = 0; i < digits; ++i) {
    if (i > 0 && (digits - i) % 3 == 0) out += ',';
    out += plain[sign + i];
  }
  return out + plain.substr(sign + digits);
}

std::string format_figure(const std::optional<Figure>& f, int decimals) {
  return f && f->known() ? format_number(f->value, decimals) : "-";
}

// Two lines: the cells' bytes, then the controls'.
std::string describe_bytes(std::string_view bytes) {
  const ByteKinds k = kinds_of(bytes);
  auto n = [](std::size_t value) { return format_number(static_cast<double>(value), 0); };
  return n(k.total) + " B: " + n(k.spaces) + " spaces, " + n(k.text) + " other ASCII, " +
         n(k.glyph_bytes) + " B of UTF-8 glyphs;\n      " + n(k.colours) + " colour changes (" +
         n(k.colour_bytes) + " B), " + n(k.moves) + " cursor moves (" + n(k.move_bytes) + " B), " +
         n(k.erases) + " erases (" + n(k.erase_bytes) + " B), " + n(k.others) +
         " other controls (" + n(k.other_bytes) + " B)";
}

// Columns: LORAMENU, then references that are no peer (`references` of
// them), then the peers. The best peer is the lowest of the peers.
void print_table(const std::vector<std::string>& columns, std::size_t references,
                 const std::vector<Row>& rows) {
  std::size_t label_width = 0;
  for (const Row& row : rows) label_width = std::max(label_width, row.label.size());
  constexpr int width = 12;
  std::printf("%-*s", static_cast<int>(label_width), "");
  for (const std::string& column : columns) std::printf("%*s", width, column.c_str());
  std::printf("  %-13s %6s\n", "best peer", "ratio");
  for (const Row& row : rows) {
    std::printf("%-*s", static_cast<int>(label_width), row.label.c_str());
    for (const auto& figure : row.figures)
      std::printf("%*s", width, format_figure(figure, row.decimals).c_str());
    std::optional<std::size_t> best;
    for (std::size_t i = 1 + references; i < row.figures.size(); ++i)
      if (row.figures[i] && row.figures[i]->known() &&
          (!best || row.figures[i]->value < row.figures[*best]->value))
        best = i;
    const std::optional<Figure>& ours = row.figures.front();
    std::string ratio = "-";
    if (best && ours && ours->known() && row.figures[*best]->value > 0)
      ratio = format_number(ours->value / row.figures[*best]->value, 2);
    std::printf("  %-13s %6s\n", best ? columns[*best].c_str() : "-", ratio.c_str());
  }
}

// One line for a target: what it asks, what was measured, met or MISSED
// (or not known, where the figure cannot say).
void print_target(const std::string& asks, const std::string& measured, std::optional<bool> met) {
  std::printf("  %-62s %-58s %s\n", asks.c_str(), measured.c_str(),
              !met   ? "not known"
              : *met ? "met"
                     : "MISSED");
}

// The lowest of the figures, with the column it is from.
struct Best {
  Figure figure;
  std::string column;
};

template <typename T, typename Get>
Best best_of(const std::vector<T>& programs, Get get) {
  Best best;
  for (const T& p : programs) {
    if (p.peer.empty()) continue;
    const Figure f = get(p);
    if (f.known() && (!best.figure.known() || f.value < best.figure.value)) best = {f, p.column};
  }
  return best;
}

std::string first_line(const std::vector<std::string>& argv) {
  try {
    const testing::ProcessResult r = testing::run_process(argv, 5s);
    std::string text = r.out.empty() ? r.err : r.out;
    text = text.substr(0, text.find('\n'));
    return text;
  } catch (const std::exception&) {
    return "?";
  }
}

std::string ms_text(double ms) { return format_number(ms, ms < 1 ? 3 : 2) + " ms"; }

void print_load_table(const std::vector<Menu>& menus) {
  const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
  std::printf(
      "\nKey to frame shown under load, ms: a busy loop on each of the %ld cores, at the\n"
      "programs' own priority and niced to 19; %d presses each, back to back\n",
      cores, load_presses);
  std::printf("%-26s", "");
  for (const Menu& m : menus)
    if (!m.loaded_ms[0].empty()) std::printf("%12s", m.column.c_str());
  std::printf("\n");
  for (int niced = 0; niced < 2; ++niced)
    for (const auto& [label, fraction] :
         {std::pair<const char*, double>{"p50", 0.5}, {"p99", 0.99}, {"p99.9", 0.999}}) {
      std::printf("%-26s", (std::string(niced ? "niced, " : "not niced, ") + label).c_str());
      for (const Menu& m : menus)
        if (!m.loaded_ms[niced].empty())
          std::printf("%12s", format_number(percentile(m.loaded_ms[niced], fraction), 3).c_str());
      std::printf("\n");
    }
}

// ---------------------------------------------------------------------------
// Figures of the micro-benchmarks

// The real time of each benchmark in Google Benchmark's JSON output, in ms.
std::map<std::string, double> micro_times(const std::string& json) {
  std::map<std::string, double> times;
  const std::string name_key = "\"name\": \"",
                    time_key = "\"real_time\": ", unit_key = "\"time_unit\": \"";
  for (std::size_t at = json.find(name_key); at != std::string::npos;
       at = json.find(name_key, at + 1)) {
    const std::size_t name_start = at + name_key.size();
    const std::string name = json.substr(name_start, json.find('"', name_start) - name_start);
    const std::size_t next = json.find(name_key, name_start);
    const std::size_t t = json.find(time_key, name_start), u = json.find(unit_key, name_start);
    if (t == std::string::npos || u == std::string::npos || (next != std::string::npos && t > next))
      continue;
    double value = std::strtod(json.c_str() + t + time_key.size(), nullptr);
    const std::string unit = json.substr(u + unit_key.size(), 2);
    value *= unit == "ns" ? 1e-6 : unit == "us" ? 1e-3 : unit == "ms" ? 1 : 1e3;
    times.emplace(name, value);
  }
  return times;
}

// Instructions a byte of the UTF-8 check on ASCII text, counted by
// callgrind over one call of the benchmark's (no hardware counters in a
// virtual machine); nothing where valgrind is not installed.
std::optional<double> utf8_instructions_a_byte(const TempDir& scratch) {
  if (find_program("valgrind").empty()) return std::nullopt;
  const fs::path out = scratch.path() / "callgrind.out";
  const testing::ProcessResult r =
      testing::run_process({"valgrind", "--tool=callgrind", "--callgrind-out-file=" + out.string(),
                            "--toggle-collect=loramenu::is_utf8_text*", LORAMENU_MICRO_BENCH,
                            "--benchmark_filter=^BM_DetectUtf8Ascii$", "--benchmark_min_time=0"},
                           120s);
  if (r.status != 0) return std::nullopt;
  const std::string text = testing::read_file(out);
  const std::size_t at = text.find("\ntotals: ");
  if (at == std::string::npos) return std::nullopt;
  // One call, over the check's sample of 64 KiB.
  return std::strtod(text.c_str() + at + 9, nullptr) / 65536.0;
}

// LORAMENU's bytes against their floors alone, in seconds: for work on the
// renderer.
int run_bytes(const std::string& binary) {
  if (access(binary.c_str(), X_OK) != 0) fail("no program at " + binary);
  const std::vector<std::string> lines = varied_lines(8000);
  TempDir collection;
  write_collection(collection, lines);
  Menu ours = make_menu(
      "LORAMENU", "", Launch{"LORAMENU", {binary}, environment_for(xterm_term), collection.path()});
  learn_menu(ours);
  std::vector<Pager> viewer;
  viewer.push_back(make_pager(
      "LORAMENU", "",
      Launch{"LORAMENU viewer", {binary}, environment_for(xterm_term), collection.path()}, 7, 16,
      16, Key::C));
  open_pager(viewer[0], lines);
  page_in_turns(viewer, lines);
  page_floors(ours, viewer[0]);
  const Floors& f = ours.floors;
  double ours_total = 0, floor_total = 0, rep_total = 0;
  for (double b : viewer[0].page_bytes) ours_total += b;
  for (double b : f.page) floor_total += b;
  for (double b : f.page_rep) rep_total += b;
  std::printf("%-34s%10s%10s%8s%12s\n", "", "LORAMENU", "floor", "ratio", "with REP");
  auto row = [](const char* label, double ours_bytes, double least, double rep) {
    std::printf("%-34s%10s%10s%8s%12s\n", label, format_number(ours_bytes, 0).c_str(),
                format_number(least, 0).c_str(), format_number(ours_bytes / least, 3).c_str(),
                format_number(rep, 0).c_str());
  };
  row("first frame", static_cast<double>(ours.first_frame.size()), static_cast<double>(f.frame),
      static_cast<double>(f.frame_rep));
  row("Down, after an Up", static_cast<double>(ours.down_reply.size()), static_cast<double>(f.down),
      std::nan(""));
  row("Down, the first after the frame", static_cast<double>(f.ours_down_first),
      static_cast<double>(f.down_first), std::nan(""));
  const double n = static_cast<double>(f.page.size());
  row("a page, mean", ours_total / n, floor_total / n, rep_total / n);
  std::printf("%s", under_floor_note(f).c_str());
  std::printf("\nThe floor's first frame:\n  %s\nIts Down:\n  %s\n",
              testing::readable_bytes(proven_floor("", ours.first_frame)).c_str(),
              testing::readable_bytes(f.down_bytes).c_str());
  return 0;
}

bool load_only = false;
bool pages_only = false;
std::string micro_json;  // the micro-benchmarks' output, where make bench kept it

int run_all(const std::string& binary) {
  for (const char* tool : {"dialog", "whiptail", "less"})
    if (find_program(tool).empty())
      fail(std::string(tool) +
           " is not installed (tools/install-deps dialog whiptail less strace)");
  if (access(binary.c_str(), X_OK) != 0) fail("no program at " + binary);
  std::cerr << "LORAMENU against a C floor, dialog, whiptail and less: a minute or two\n";
  const std::vector<std::string> lines = varied_lines(8000);
  TempDir collection, scratch;
  write_collection(collection, lines);
  const fs::path dir = collection.path();

  auto launch = [&dir](const std::string& name, std::vector<std::string> argv,
                       const std::string& term) {
    return Launch{name, std::move(argv), environment_for(term), dir};
  };
  if (pages_only) {
    std::vector<Pager> pagers;
    pagers.push_back(make_pager("LORAMENU", "", launch("LORAMENU viewer", {binary}, xterm_term), 7,
                                16, 16, Key::C));
    for (const std::string& term : {tmux_term, xterm_term}) {
      const std::string column = std::string("less -z16") + (term == tmux_term ? " t" : " x");
      pagers.push_back(make_pager(column, "less -z16",
                                  launch(column, {"less", "-z16", "VARIED.TXT"}, term), 1, 24, 16,
                                  Key::Space));
    }
    for (Pager& p : pagers) open_pager(p, lines);
    page_in_turns(pagers, lines);
    for (const Pager& p : pagers)
      std::printf(
          "%-12s bytes %6.0f  key to first byte %.3f ms  to last byte %.3f ms  CPU %.1f us\n",
          p.column.c_str(), median(p.page_bytes), median(p.first_ms), median(p.last_ms),
          median(p.cpu_us));
    return 0;
  }
  std::vector<Menu> menus;
  menus.push_back(make_menu("LORAMENU", "", launch("LORAMENU", {binary}, xterm_term)));
  progress("warm-up runs");
  learn_menu(menus[0]);
  const fs::path floor = build_c_floor(scratch, menus[0].first_frame, menus[0].key_replies);
  menus.push_back(make_menu("C floor", "", launch("C floor", {floor.string()}, xterm_term)));
  for (const char* peer : {"dialog", "whiptail"}) {
    for (const std::string& term : {tmux_term, xterm_term}) {
      const std::string column = std::string(peer) + (term == tmux_term ? " t" : " x");
      menus.push_back(make_menu(column, peer, launch(column, menu_argv(peer), term)));
    }
  }
  for (std::size_t i = 1; i < menus.size(); ++i) learn_menu(menus[i]);
  if (menus[1].menu != menus[0].menu) fail("the C floor does not show LORAMENU's first frame");

  measure_starts(menus);
  std::vector<Menu*> loaded;
  for (Menu& m : menus)
    if (m.peer != "whiptail") loaded.push_back(&m);
  if (load_only) {
    measure_under_load(loaded);
    print_load_table(menus);
    return 0;
  }
  measure_moves(pointers(menus));
  measure_cpu_per_key(pointers(menus));
  measure_cpu_human_pace(pointers(menus));
  measure_under_load(loaded);
  Menu& ours = menus[0];
  const TrueFigures true_figures = measure_true(ours);
  for (Menu& m : menus) m.peak_kib = peak_kib(m.live->pid());

  std::vector<Pager> pagers;
  pagers.push_back(make_pager("LORAMENU", "", launch("LORAMENU viewer", {binary}, xterm_term), 7,
                              16, 16, Key::C));
  for (const bool z16 : {true, false}) {
    for (const std::string& term : {tmux_term, xterm_term}) {
      const std::string peer = z16 ? "less -z16" : "less";
      const std::string column = peer + (term == tmux_term ? " t" : " x");
      std::vector<std::string> argv = {"less"};
      if (z16) argv.push_back("-z16");
      argv.push_back("VARIED.TXT");
      pagers.push_back(
          make_pager(column, peer, launch(column, argv, term), 1, 24, z16 ? 16 : 24, Key::Space));
    }
  }
  for (Pager& p : pagers) open_pager(p, lines);
  page_in_turns(pagers, lines);
  page_floors(ours, pagers[0]);
  for (Pager& p : pagers) p.peak_kib = peak_kib(p.run->pid());
  measure_idle(menus, pagers);

  progress(std::string("start-up system calls (") +
           (have_strace ? "strace -c -f" : "the kernel's read and write counters") + ")");
  for (int round = 0; round < syscall_runs; ++round) {
    for (Menu* m : in_turn(pointers(menus), round)) {
      const SystemCalls calls = count_start_calls(
          m->launch, [&](PtyProgram& run) { return run.snapshot() == m->menu; }, scratch);
      m->start_calls.push_back(calls.total);
      m->calls_by_name = calls.by_name;
    }
    for (Pager* p : in_turn(pointers(pagers), round)) {
      if (p->peer.empty()) continue;  // LORAMENU's start is the menu's
      const SystemCalls calls = count_start_calls(
          p->launch, [&](PtyProgram& run) { return page_shows(run, *p, lines, 1); }, scratch);
      p->start_calls.push_back(calls.total);
    }
  }
  const ArrowFigures arrows = measure_many_arrows(*ours.live);

  // A table's row: a figure from each of its columns, from the whole
  // series of a measure or from a single value.
  auto table_row = [](const auto& columns, const std::string& label, int decimals, auto get) {
    Row row{label, decimals, {}};
    for (const auto& column : columns) row.figures.push_back(get(column));
    return row;
  };
  auto series = []<typename Column>(const std::string& what, std::vector<double> Column::*field) {
    return [what, field](const Column& c) -> std::optional<Figure> {
      if ((c.*field).empty()) return std::nullopt;
      return shown_figure(c.column + ", " + what, c.*field);
    };
  };
  auto single = []<typename Column>(std::optional<double> Column::*field) {
    return [field](const Column& c) -> std::optional<Figure> {
      if (!(c.*field)) return std::nullopt;
      return exact(*(c.*field));
    };
  };

  // The menu table.
  std::vector<std::string> menu_columns;
  for (const Menu& m : menus) menu_columns.push_back(m.column);
  const std::string calls_label =
      have_strace ? "start-up system calls (strace)" : "start-up reads+writes (kernel)";
  std::vector<Row> menu_rows = {
      table_row(menus, "first frame, ms", 2, series("first frame, ms", &Menu::start_ms)),
      table_row(menus, "first frame, bytes", 0, series("first frame, bytes", &Menu::start_bytes)),
      table_row(menus, "Down, bytes", 0, series("Down, bytes", &Menu::down_bytes)),
      table_row(menus, "Down, key to first byte, ms", 3,
                series("Down, key to first byte, ms", &Menu::down_first_ms)),
      table_row(menus, "Down, key to frame shown, ms", 3,
                series("Down, key to frame shown, ms", &Menu::down_shown_ms)),
      table_row(menus, "CPU per key, back to back, us", 1, single(&Menu::cpu_us_per_key)),
      table_row(menus, "CPU per key, 0.3 s apart, us", 1,
                series("CPU per key, 0.3 s apart, us", &Menu::human_cpu_us)),
      table_row(menus, calls_label, 0, series("start-up calls", &Menu::start_calls)),
      table_row(menus, "CPU over 5 idle s, s", 2, single(&Menu::idle_s)),
      table_row(menus, "peak memory (VmHWM), KiB, +-4", 0, single(&Menu::peak_kib)),
  };

  std::vector<std::string> pager_columns;
  for (const Pager& p : pagers) pager_columns.push_back(p.column);
  std::vector<Row> pager_rows = {
      table_row(pagers, "a page, bytes", 0, series("page, bytes", &Pager::page_bytes)),
      table_row(pagers, "a page, key to first byte, ms", 3,
                series("page, key to first byte, ms", &Pager::first_ms)),
      table_row(pagers, "a page, key to last byte, ms", 3,
                series("page, key to last byte, ms", &Pager::last_ms)),
      table_row(pagers, "a page, CPU, us", 1, series("page, CPU, us", &Pager::cpu_us)),
      table_row(pagers, calls_label, 0, series("start-up calls", &Pager::start_calls)),
      table_row(pagers, "CPU over 5 idle s, s", 2, single(&Pager::idle_s)),
      table_row(pagers, "peak memory, 1 GiB file (VmHWM), KiB, +-4", 0, single(&Pager::peak_kib)),
  };

  const Figure trip_ms = shown_figure("LORAMENU, RETURN on true, ms", true_figures.trip_ms);
  const Figure trip_bytes =
      shown_figure("LORAMENU, RETURN on true, bytes", true_figures.trip_bytes);
  const Figure shell_ms = shown_figure("sh -c true, ms", true_figures.shell_ms);
  const Figure shell_again_ms =
      shown_figure("sh -c true right after, ms", true_figures.shell_again_ms);

  std::printf(
      "\nLORAMENU side by side on an 80 x 25 pseudo-terminal of the bench's own, no tmux between;\n"
      "medians; peers under TERM=%s (t) and TERM=%s (x); LORAMENU and the C floor\n"
      "under the second; ratio = LORAMENU / the best peer of either TERM\n",
      tmux_term.c_str(), xterm_term.c_str());
  std::printf("(dialog %s; %s; %s; %s)\n\n", first_line({"dialog", "--version"}).c_str(),
              first_line({"whiptail", "-v"}).c_str(), first_line({"less", "--version"}).c_str(),
              have_strace ? first_line({"strace", "-V"}).c_str() : "no strace");
  std::printf("The menu (%d starts, %d Down presses, CPU over %d presses)\n", start_runs,
              key_presses, cpu_press_blocks * (cpu_presses_per_block + 2));
  print_table(menu_columns, 1, menu_rows);
  std::printf(
      "\nThe viewer on varied text (%d pages; LORAMENU and less -z16 page 16 lines, less 24)\n",
      pages);
  print_table(pager_columns, 0, pager_rows);

  // Bytes against the floor.
  const Floors& floors = ours.floors;
  const double ours_frame_bytes = figure_of(ours.start_bytes).value;
  const double ours_down_median = figure_of(ours.down_bytes).value;
  double ours_page_total = 0, floor_page_total = 0, floor_rep_total = 0;
  for (double b : pagers[0].page_bytes) ours_page_total += b;
  for (double b : floors.page) floor_page_total += b;
  for (double b : floors.page_rep) floor_rep_total += b;
  const double page_count = static_cast<double>(floors.page.size());
  std::printf(
      "\nBytes against the floor: the fewest bytes found that draw the same cells from the same\n"
      "terminal (cursor, pen, screen), each replayed into libvterm to prove it; REP is xterm's\n");
  std::printf("%-34s%10s%10s%8s%12s  %s\n", "", "LORAMENU", "floor", "ratio", "with REP",
              "best peer");
  auto floor_row = [](const char* label, double ours_bytes, double least, double rep,
                      const std::string& peer) {
    std::printf("%-34s%10s%10s%8s%12s  %s\n", label, format_number(ours_bytes, 0).c_str(),
                format_number(least, 0).c_str(), format_number(ours_bytes / least, 2).c_str(),
                format_number(rep, 0).c_str(), peer.c_str());
  };
  auto peer_bytes = [](const Best& b) {
    return b.figure.known() ? b.column + " " + format_number(b.figure.value, 0) : std::string("-");
  };
  const Best frame_best = best_of(menus, [](const Menu& m) { return figure_of(m.start_bytes); });
  const Best down_best = best_of(menus, [](const Menu& m) { return figure_of(m.down_bytes); });
  const Best page_best = best_of(pagers, [](const Pager& p) {
    return p.peer == "less -z16" ? figure_of(p.page_bytes) : Figure{};
  });
  floor_row("first frame", ours_frame_bytes, static_cast<double>(floors.frame),
            static_cast<double>(floors.frame_rep), peer_bytes(frame_best));
  floor_row("Down, after an Up (median)", ours_down_median, static_cast<double>(floors.down),
            std::nan(""), peer_bytes(down_best));
  floor_row("Down, the first after the frame", static_cast<double>(floors.ours_down_first),
            static_cast<double>(floors.down_first), std::nan(""), "-");
  floor_row("a page, mean of the pages", ours_page_total / page_count,
            floor_page_total / page_count, floor_rep_total / page_count, peer_bytes(page_best));
  std::printf("%-34s%10s%10s%8s%12s\n", "a page, median",
              format_number(figure_of(pagers[0].page_bytes).value, 0).c_str(),
              format_number(figure_of(floors.page).value, 0).c_str(), "",
              format_number(figure_of(floors.page_rep).value, 0).c_str());
  std::printf("%s", under_floor_note(floors).c_str());

  print_load_table(menus);

  std::printf("\nRETURN on `true` back to the menu (%d runs)\n", true_runs);
  std::printf("  LORAMENU %s, %s bytes; sh -c true alone %s, right after another %s\n",
              ms_text(trip_ms.value).c_str(), format_number(trip_bytes.value, 0).c_str(),
              ms_text(shell_ms.value).c_str(), ms_text(shell_again_ms.value).c_str());

  std::printf(
      "\nMemory under arrow presses. Every resident-set row (VmRSS, VmHWM) tolerates one\n"
      "page, %ld KiB, that may come and go for nothing the program did: +-4 in the tables\n",
      page_kib);
  auto after = [&arrows](const double(&kib)[3]) {
    std::string text = "after 10 presses " + format_number(kib[0], 0) + " KiB";
    if (arrows.rounds >= 1) text += ", after 100,010 " + format_number(kib[1], 0) + " KiB";
    if (arrows.rounds >= 2) text += ", after 200,010 " + format_number(kib[2], 0) + " KiB";
    return text;
  };
  std::printf("  VmRSS %s\n  VmHWM %s\n", after(arrows.rss).c_str(), after(arrows.hwm).c_str());
  if (arrows.rounds >= 1)
    std::printf("  100,000 presses: %.2f us each, the first written to the last output\n",
                arrows.us_per_press);
  if (arrows.unread != 0)
    std::printf(
        "  LORAMENU stopped reading the terminal with %s presses still to come, and\n"
        "  read nothing more for 5 s: its keyboard is dead from there on\n",
        format_number(static_cast<double>(arrows.unread), 0).c_str());

  // Against the peer that wrote the fewest bytes for the same.
  auto fewest = [](auto& programs, auto bytes) {
    const auto* best = &programs[0];
    for (const auto& p : programs)
      if (!p.peer.empty() && (best->peer.empty() || bytes(p).size() < bytes(*best).size()))
        best = &p;
    return best;
  };
  const Menu* frame_peer = fewest(menus, [](const Menu& m) { return m.first_frame; });
  const Menu* down_peer = fewest(menus, [](const Menu& m) { return m.down_reply; });
  const Pager* page_peer = fewest(pagers, [](const Pager& p) { return p.page_reply; });
  std::printf("\nWhere the bytes go (the last run of each)\n");
  std::printf("  LORAMENU's first frame, %s\n", describe_bytes(ours.first_frame).c_str());
  std::printf("  %s's, %s\n", frame_peer->column.c_str(),
              describe_bytes(frame_peer->first_frame).c_str());
  std::printf("  LORAMENU's Down, %s\n", describe_bytes(ours.down_reply).c_str());
  std::printf("  %s's, %s\n", down_peer->column.c_str(),
              describe_bytes(down_peer->down_reply).c_str());
  std::printf("  LORAMENU's page, %s\n", describe_bytes(pagers[0].page_reply).c_str());
  std::printf("  %s's, %s\n", page_peer->column.c_str(),
              describe_bytes(page_peer->page_reply).c_str());
  std::printf("  LORAMENU's RETURN on true, %s\n", describe_bytes(true_figures.trip_reply).c_str());
  std::printf("  the floor's Down, %s\n", describe_bytes(ours.floors.down_bytes).c_str());
  if (have_strace) {
    std::vector<std::pair<long, std::string>> calls;
    for (const auto& [name, count] : ours.calls_by_name) calls.push_back({count, name});
    std::sort(calls.rbegin(), calls.rend());
    std::string list;
    for (const auto& [count, name] : calls) {
      if (!list.empty()) list += ", ";
      list += name + " " + std::to_string(count);
    }
    std::printf("  start-up calls by name (the last run): %s\n", list.c_str());
  }

  // The targets, each read off the figures above.
  auto menu_figure = [&menus](std::size_t column, std::vector<double> Menu::*field) {
    return figure_of(menus[column].*field);
  };
  const Figure ours_start_bytes = menu_figure(0, &Menu::start_bytes);
  const Figure ours_start_ms = menu_figure(0, &Menu::start_ms);
  const Figure floor_ms = menu_figure(1, &Menu::start_ms);
  const Figure ours_down_bytes = menu_figure(0, &Menu::down_bytes);
  const Figure ours_first = menu_figure(0, &Menu::down_first_ms);
  const Best peer_first = best_of(menus, [](const Menu& m) { return figure_of(m.down_first_ms); });
  const double ours_cpu = ours.cpu_us_per_key.value_or(std::nan(""));
  const Figure ours_page_ms = figure_of(pagers[0].last_ms);
  const Best z16_ms = best_of(pagers, [](const Pager& p) {
    return p.peer == "less -z16" ? figure_of(p.last_ms) : Figure{};
  });
  const Figure ours_calls = menu_figure(0, &Menu::start_calls);
  const double ours_idle = ours.idle_s.value_or(std::nan(""));
  const double ours_peak = ours.peak_kib.value_or(std::nan(""));
  // 1.7 MB in the kernel's units, as today's figure was given: 1.7 MiB.
  const double peak_limit_kib = 1.7 * 1024;
  // Below twice the error of the two medians, another run may reverse it.
  auto within_noise = [](const Figure& a, const Figure& b, double times = 1) {
    return std::abs(a.value - times * b.value) < 2 * std::hypot(a.error, times * b.error);
  };
  auto noise_note = [&](const Figure& a, const Figure& b, double times = 1) {
    return std::string(within_noise(a, b, times) ? ", within noise" : "");
  };

  if (verbose) {
    std::printf("\nSpreads\n");
    for (const std::string& line : spreads) std::printf("%s\n", line.c_str());
  }

  std::printf("\nTargets of earlier rounds\n");
  print_target("first frame: at most 1,600 bytes", format_number(ours_start_bytes.value, 0) + " B",
               ours_start_bytes.value <= 1600);
  print_target("first frame: at most 1.2 x the C floor's time",
               ms_text(ours_start_ms.value) + " = " +
                   format_number(ours_start_ms.value / floor_ms.value, 2) + " x " +
                   ms_text(floor_ms.value) + noise_note(ours_start_ms, floor_ms, 1.2),
               ours_start_ms.value <= 1.2 * floor_ms.value);
  print_target("Down: at most 42 bytes", format_number(ours_down_bytes.value, 0) + " B",
               ours_down_bytes.value <= 42);
  print_target("Down: key to first byte no slower than the fastest peer",
               ms_text(ours_first.value) + " against " + ms_text(peer_first.figure.value) + " (" +
                   peer_first.column + ")" + noise_note(ours_first, peer_first.figure),
               ours_first.value <= peer_first.figure.value);
  print_target("Down: CPU per key press at most 60 us", format_number(ours_cpu, 0) + " us",
               ours_cpu <= 60);
  print_target("RETURN on true: at most 1.5 x sh -c true",
               ms_text(trip_ms.value) + " = " + format_number(trip_ms.value / shell_ms.value, 2) +
                   " x " + ms_text(shell_ms.value) + noise_note(trip_ms, shell_ms, 1.5),
               trip_ms.value <= 1.5 * shell_ms.value);
  print_target("RETURN on true: at most 2,500 bytes", format_number(trip_bytes.value, 0) + " B",
               trip_bytes.value <= 2500);
  // The kernel counts only reads and writes: under 60 of those says nothing.
  print_target("start-up: at most 60 system calls",
               have_strace ? format_number(ours_calls.value, 0) + " calls"
                           : format_number(ours_calls.value, 0) + " reads and writes; no strace",
               have_strace             ? std::optional<bool>(ours_calls.value <= 60)
               : ours_calls.value > 60 ? std::optional<bool>(false)
                                       : std::nullopt);
  print_target("idle: no CPU over 5 s", format_number(ours_idle, 2) + " s", ours_idle == 0);
  print_target("peak memory: at most 1.7 MiB (1,741 KiB), give or take a page",
               format_number(ours_peak, 0) + " KiB", ours_peak <= peak_limit_kib + page_kib);
  // The first round may touch pages once, the buffers of the first full
  // reads; growth that goes on shows in the second. Both are printed.
  const double first_growth = arrows.rss[1] - arrows.rss[0];
  const double growth = arrows.rss[2] - arrows.rss[1];
  print_target("memory flat under 200,000 presses, give or take a page",
               arrows.unread != 0
                   ? "stopped taking keys, " +
                         format_number(static_cast<double>(arrows.unread), 0) + " presses unread"
                   : "grew " + format_number(first_growth, 0) +
                         " KiB in the first 100,000 (touched once), " + format_number(growth, 0) +
                         " KiB in the next",
               arrows.unread == 0 && arrows.rounds == 2 && growth <= page_kib);

  // This round's, last.
  std::printf("\nTargets of this round\n");
  print_target("first frame: at most 1.02 x the floor",
               format_number(ours_frame_bytes, 0) + " B = " +
                   format_number(ours_frame_bytes / static_cast<double>(floors.frame), 3) + " x " +
                   format_number(static_cast<double>(floors.frame), 0) + " B",
               ours_frame_bytes <= 1.02 * static_cast<double>(floors.frame));
  print_target("Down: at most 1.05 x the floor",
               format_number(ours_down_median, 0) +
                   " B = " + format_number(ours_down_median / static_cast<double>(floors.down), 3) +
                   " x " + format_number(static_cast<double>(floors.down), 0) + " B",
               ours_down_median <= 1.05 * static_cast<double>(floors.down));
  // Both page the same document the same 16 lines at a time, though not the
  // same 16 on each page: the means over every page compare like with like.
  double z16_total = 0, z16_count = 0;
  for (const Pager& p : pagers)
    if (p.peer == "less -z16" && p.column == page_best.column)
      for (double b : p.page_bytes) {
        z16_total += b;
        ++z16_count;
      }
  const double ours_page_mean = ours_page_total / page_count;
  const double z16_mean = z16_total / z16_count;
  print_target("a page: at most less -z16's bytes (means of the pages)",
               format_number(ours_page_mean, 0) + " B against " + format_number(z16_mean, 0) +
                   " B (" + page_best.column + "); the floor " +
                   format_number(floor_page_total / page_count, 0) + " B",
               ours_page_mean <= z16_mean);
  print_target("a page: at most 1.05 x the floor (means of the pages)",
               format_number(ours_page_mean, 0) +
                   " B = " + format_number(ours_page_mean * page_count / floor_page_total, 3) +
                   " x " + format_number(floor_page_total / page_count, 0) + " B",
               ours_page_mean * page_count <= 1.05 * floor_page_total);
  print_target("a page: key to last byte at most less -z16's",
               ms_text(ours_page_ms.value) + " against " + ms_text(z16_ms.figure.value) + " (" +
                   z16_ms.column + ")" + noise_note(ours_page_ms, z16_ms.figure),
               ours_page_ms.value <= z16_ms.figure.value);
  for (int niced = 0; niced < 2; ++niced) {
    // Against dialog under LORAMENU's own TERM, not the lower of its two
    // columns: a tail is mostly the scheduler's, and the lower of two draws
    // of the same noise is lower than one draw of it.
    double dialog_p99 = std::nan("");
    std::string dialog_column;
    for (const Menu& m : menus)
      if (m.peer == "dialog" && m.launch.environment.front() == "TERM=" + xterm_term &&
          !m.loaded_ms[niced].empty()) {
        dialog_p99 = percentile(m.loaded_ms[niced], 0.99);
        dialog_column = m.column;
      }
    const double ours_p99 = percentile(ours.loaded_ms[niced], 0.99);
    // Two tails whose intervals overlap may change places in the next run.
    std::string note;
    for (const Menu& m : menus)
      if (m.column == dialog_column) {
        const auto a = percentile_interval(ours.loaded_ms[niced], 0.99);
        const auto b = percentile_interval(m.loaded_ms[niced], 0.99);
        if (a.first <= b.second && b.first <= a.second) note = ", within noise";
      }
    print_target(std::string("p99 key to frame under load") + (niced ? ", niced" : "") +
                     ": at most dialog's",
                 ms_text(ours_p99) + " against " + ms_text(dialog_p99) + " (" + dialog_column +
                     "); C floor " + ms_text(percentile(menus[1].loaded_ms[niced], 0.99)) + note,
                 ours_p99 <= dialog_p99);
  }
  // The names developer's micro-benchmarks, from the run make bench made.
  const std::map<std::string, double> micro = micro_json.empty()
                                                  ? std::map<std::string, double>{}
                                                  : micro_times(testing::read_file(micro_json));
  const auto readdir_ms = micro.find("BM_LargeFolderReaddirAndSort");
  if (readdir_ms == micro.end()) {
    print_target("100,000-file folder open: at most 1.5 x a readdir and sort",
                 "no micro-benchmark figures (make bench passes them with --micro)", std::nullopt);
  } else {
    std::string worst;
    double worst_ms = 0;
    for (const char* name : {"BM_LargeFolderOpenByAlias", "BM_LargeFolderOpenByOwnForm",
                             "BM_OneStemFolderOpenByAlias"})
      if (const auto found = micro.find(name); found != micro.end() && found->second > worst_ms) {
        worst = name;
        worst_ms = found->second;
      }
    print_target(
        "100,000-file folder open: at most 1.5 x a readdir and sort",
        ms_text(worst_ms) + " = " + format_number(worst_ms / readdir_ms->second, 2) + " x " +
            ms_text(readdir_ms->second) + " (" + worst.substr(3) + ", the slowest)",
        worst.empty() ? std::nullopt : std::optional<bool>(worst_ms <= 1.5 * readdir_ms->second));
  }
  const std::optional<double> utf8 = utf8_instructions_a_byte(scratch);
  print_target("UTF-8 check of ASCII: at most 5 instructions a byte",
               utf8 ? format_number(*utf8, 2) + " a byte (callgrind)" : "no valgrind",
               utf8 ? std::optional<bool>(*utf8 <= 5) : std::nullopt);
  const Figure ours_human = figure_of(ours.human_cpu_us);
  const Figure floor_human = figure_of(menus[1].human_cpu_us);
  print_target("CPU per key 0.3 s apart: at most 1.2 x the C floor",
               format_number(ours_human.value, 1) +
                   " us = " + format_number(ours_human.value / floor_human.value, 2) + " x " +
                   format_number(floor_human.value, 1) + " us" +
                   noise_note(ours_human, floor_human, 1.2),
               ours_human.value <= 1.2 * floor_human.value);
  return 0;
}

}  // namespace
}  // namespace loramenu::bench

int main(int argc, char** argv) {
  // Output piped into a pager that quits early must not end the run before
  // its temporary files and programs are cleared away.
  signal(SIGPIPE, SIG_IGN);
  std::string binary = LORAMENU_BINARY;
  bool bytes_only = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-v") {
      loramenu::bench::verbose = true;
    } else if (arg == "--bytes") {
      bytes_only = true;
    } else if (arg == "--load") {
      loramenu::bench::load_only = true;
    } else if (arg == "--pages") {
      loramenu::bench::pages_only = true;
    } else if (arg == "--micro" && i + 1 < argc) {
      loramenu::bench::micro_json = argv[++i];
    } else if (arg.rfind("-", 0) == 0) {
      std::cerr << "usage: " << argv[0]
                << " [-v | --bytes | --load | --pages] [--micro JSON] [LORAMENU binary]\n";
      return 2;
    } else {
      binary = arg;
    }
  }
  try {
    return bytes_only ? loramenu::bench::run_bytes(binary) : loramenu::bench::run_all(binary);
  } catch (const std::exception& e) {
    std::cerr << "side by side: " << e.what() << "\n";
    return 1;
  }
}
