#include "e2e/probes.hpp"

#include <sys/syscall.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "console/cp437.hpp"

namespace loramenu::testing {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr Timeout poll_interval{20};

std::string proc(pid_t pid, std::string_view file) {
  return read_file("/proc/" + std::to_string(pid) + "/" + std::string(file));
}

std::string main_thread(pid_t pid, std::string_view file) {
  return proc(pid, "task/" + std::to_string(pid) + "/" + std::string(file));
}

std::optional<std::uint64_t> field(const std::string& status, std::string_view name, int base) {
  const std::string key = std::string(name) + ":";
  std::istringstream lines(status);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(key, 0) != 0) continue;
    try {
      return std::stoull(line.substr(key.size()), nullptr, base);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// LORAMENU_E2E_WAIT_READING=kernel-function or sleep-only runs a whole
// suite as a machine without the right to trace would.
std::optional<WaitReading> reading_from_environment() {
  const char* given = std::getenv("LORAMENU_E2E_WAIT_READING");
  const std::string name = given ? given : "";
  if (name == "system-call") return WaitReading::SystemCall;
  if (name == "kernel-function") return WaitReading::KernelFunction;
  if (name == "sleep-only") return WaitReading::SleepOnly;
  return std::nullopt;
}

const std::optional<WaitReading> environment_reading = reading_from_environment();
std::optional<WaitReading> forced_reading;

bool futex_call(long number) {
  // A 32-bit build waits in the time64 call on a new enough libc.
#ifdef SYS_futex_time64
  if (number == SYS_futex_time64) return true;
#endif
  return number == SYS_futex;
}

// The main thread's current system call: -1 while it runs, nothing when
// the file cannot be read. Reading it takes the right to trace the
// process, which a normal user on a stock Ubuntu (Yama) does not have for
// a process the tmux server started.
std::optional<long> main_thread_syscall(pid_t pid) {
  const std::string text = main_thread(pid, "syscall");
  if (text.empty()) return std::nullopt;
  if (text.rfind("running", 0) == 0) return -1;
  try {
    return std::stol(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The main thread's scheduling state (R, S, D ...) and the kernel function
// it sleeps in, "0" or nothing where the kernel does not tell; both need
// only the right to read the process.
char main_thread_state(pid_t pid) {
  const std::string stat = main_thread(pid, "stat");
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

std::string main_thread_wchan(pid_t pid) { return main_thread(pid, "wchan"); }

// Nanoseconds the main thread has spent on a processor.
unsigned long long main_thread_run_time(pid_t pid) {
  const std::string schedstat = main_thread(pid, "schedstat");
  try {
    return schedstat.empty() ? 0 : std::stoull(schedstat);
  } catch (const std::exception&) {
    return 0;
  }
}

WaitReading reading_for(pid_t pid) {
  if (forced_reading) return *forced_reading;
  if (environment_reading) return *environment_reading;
  if (main_thread_syscall(pid)) return WaitReading::SystemCall;
  const std::string wchan = main_thread_wchan(pid);
  if (!wchan.empty() && wchan != "0") return WaitReading::KernelFunction;
  return WaitReading::SleepOnly;
}

// One look at the main thread: whether it sleeps where a wait for a key
// sleeps, and what the next look compares with.
struct ThreadLook {
  bool asleep_in_wait = false;
  long switches = 0;
  unsigned long long run_time = 0;
  std::string where;  // for a failure message
};

ThreadLook look_at(pid_t pid, WaitReading reading) {
  ThreadLook look;
  look.switches = main_thread_switches(pid);
  look.run_time = main_thread_run_time(pid);
  switch (reading) {
    case WaitReading::SystemCall: {
      const std::optional<long> call = main_thread_syscall(pid);
      look.asleep_in_wait = call && futex_call(*call);
      look.where = "system call " + (call ? std::to_string(*call) : std::string("unreadable"));
      break;
    }
    case WaitReading::KernelFunction: {
      const std::string wchan = main_thread_wchan(pid);
      look.asleep_in_wait =
          main_thread_state(pid) == 'S' && wchan.find("futex") != std::string::npos;
      look.where = "state " + std::string(1, main_thread_state(pid)) + " in " +
                   (wchan.empty() ? std::string("?") : wchan);
      break;
    }
    case WaitReading::SleepOnly:
      // Cannot tell a key wait from any other sleep: the caller's two looks
      // with no switch and no run time between them are all there is.
      look.asleep_in_wait = main_thread_state(pid) == 'S';
      look.where = "state " + std::string(1, main_thread_state(pid));
      break;
  }
  return look;
}

const char* name_of(WaitReading reading) {
  switch (reading) {
    case WaitReading::SystemCall: return "its system call";
    case WaitReading::KernelFunction: return "the kernel function it sleeps in";
    case WaitReading::SleepOnly: return "its sleep alone";
  }
  return "?";
}

std::string hex_around(std::string_view bytes, std::size_t at) {
  const std::size_t from = at < 24 ? 0 : at - 24;
  const std::size_t to = std::min(bytes.size(), at + 24);
  std::string text;
  char buffer[8];
  for (std::size_t i = from; i < to; ++i) {
    std::snprintf(buffer, sizeof buffer, i == at ? "[%02x]" : " %02x",
                  static_cast<unsigned char>(bytes[i]));
    text += buffer;
  }
  return text;
}

bool digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool number_in(std::string_view text, int low, int high) {
  if (!digits(text) || text.size() > 3) return false;
  const int n = std::stoi(std::string(text));
  return n >= low && n <= high;
}

bool colour_parameter(std::string_view text) {
  if (!digits(text) || text.size() > 3) return false;
  const int n = std::stoi(std::string(text));
  return n == 0 || n == 5 || n == 25 || (n >= 30 && n <= 37) || (n >= 40 && n <= 47) ||
         (n >= 90 && n <= 97);
}

std::vector<std::string_view> split_parameters(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t semicolon = text.find(';', start);
    parts.push_back(
        text.substr(start, semicolon == std::string_view::npos ? semicolon : semicolon - start));
    if (semicolon == std::string_view::npos) return parts;
    start = semicolon + 1;
  }
}

// Sequences the program writes whole.
constexpr std::string_view fixed_sequences[] = {
    "\x1b[?25l",
    "\x1b[?25h",
    "\x1b[0 q",
    "\x1b[2 q",
    "\x1b[4 q",
    "\x1b[2J",
    // What a command may have left behind, put back after it.
    "\x1b[0m\x1b(B\x0f\x1b[r\x1b[?6l\x1b[4l\x1b[?1l\x1b>"
    "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l\x1b[?2004l"
    "\x1b[?1049l\x1b[?7h\x1b[?25l",
};

// The length of the renderer's sequence at the start of bytes, or 0.
std::size_t own_sequence(std::string_view bytes) {
  for (std::string_view fixed : fixed_sequences)
    if (bytes.substr(0, fixed.size()) == fixed) return fixed.size();
  if (bytes.substr(0, 2) != "\x1b[") return 0;
  std::size_t end = 2;
  while (end < bytes.size() && end < 40 &&
         ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';'))
    ++end;
  if (end >= bytes.size()) return 0;
  const std::string_view parameters = bytes.substr(2, end - 2);
  const std::vector<std::string_view> parts = split_parameters(parameters);
  if (bytes[end] == 'H') {
    // Row and column of the 25 x 80 model; either may be left out as 1.
    if (parameters.empty()) return end + 1;
    if (parts.size() > 2 || !number_in(parts[0], 1, 25)) return 0;
    if (parts.size() == 2 && !number_in(parts[1], 1, 80)) return 0;
    return end + 1;
  }
  if (bytes[end] == 'm') {
    if (parameters.empty()) return 0;
    for (std::string_view part : parts)
      if (!colour_parameter(part)) return 0;
    return end + 1;
  }
  return 0;
}

// Decodes one UTF-8 character strictly: no overlong forms, surrogates or
// values past U+10FFFF. Returns its length, or 0.
std::size_t decode_utf8(std::string_view bytes, char32_t& out) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  std::size_t length;
  char32_t min;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    min = 0x80;
    out = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    min = 0x800;
    out = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    min = 0x10000;
    out = lead & 0x07;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    out = (out << 6) | (byte(i) & 0x3f);
  }
  if (out < min || out > 0x10ffff || (out >= 0xd800 && out <= 0xdfff)) return 0;
  return length;
}

const std::set<char32_t>& glyphs() {
  static const std::set<char32_t> set = [] {
    std::set<char32_t> all;
    for (int code = 0; code < 256; ++code) all.insert(cp437_glyph(static_cast<std::uint8_t>(code)));
    return all;
  }();
  return set;
}

}  // namespace

std::optional<ProcessState> process_state(pid_t pid) {
  const std::string stat = proc(pid, "stat");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(stat.substr(close + 2));
  ProcessState result;
  std::string skip;
  rest >> result.state;
  // Fields 4 to 13, then utime and stime.
  for (int i = 0; i < 10; ++i) rest >> skip;
  long user = 0, system = 0;
  if (!(rest >> user >> system)) return std::nullopt;
  if (result.state == 'Z' || result.state == 'X') return std::nullopt;
  result.cpu_ticks = user + system;
  return result;
}

bool alive(pid_t pid) { return process_state(pid).has_value(); }

std::optional<std::uint64_t> status_number(pid_t pid, std::string_view name) {
  return field(proc(pid, "status"), name, name.rfind("Sig", 0) == 0 ? 16 : 10);
}

std::vector<pid_t> children_named(pid_t parent, std::string_view comm) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (!digits(name)) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    const std::string stat = proc(pid, "stat");
    const std::size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    if (stat.substr(open + 1, close - open - 1) != comm) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = '?';
    long ppid = 0;
    if (rest >> state >> ppid && ppid == parent && state != 'Z') found.push_back(pid);
  }
  return found;
}

long main_thread_switches(pid_t pid) {
  return static_cast<long>(
      field(main_thread(pid, "status"), "voluntary_ctxt_switches", 10).value_or(0));
}

void force_wait_reading(std::optional<WaitReading> reading) { forced_reading = reading; }

::testing::AssertionResult wait_until_waiting_again(pid_t pid, long switches, Timeout timeout) {
  const auto deadline = Clock::now() + timeout;
  std::optional<ThreadLook> last;
  WaitReading reading = WaitReading::SystemCall;
  while (Clock::now() < deadline) {
    if (!alive(pid)) return ::testing::AssertionFailure() << "the program has ended";
    reading = reading_for(pid);
    ThreadLook now = look_at(pid, reading);
    now.asleep_in_wait = now.asleep_in_wait && now.switches > switches;
    // Twice in a row, with nothing in between: a lock taken in passing
    // does not look like this.
    if (now.asleep_in_wait && last && last->asleep_in_wait && now.switches == last->switches &&
        now.run_time == last->run_time)
      return ::testing::AssertionSuccess();
    last = std::move(now);
    std::this_thread::sleep_for(poll_interval);
  }
  return ::testing::AssertionFailure()
         << "the program did not come to wait for a key within " << timeout.count()
         << " ms (read from " << name_of(reading) << ": main thread "
         << (last ? last->where : std::string("never seen")) << ")";
}

::testing::AssertionResult wait_until_waiting(pid_t pid, Timeout timeout) {
  return wait_until_waiting_again(pid, -1, timeout);
}

::testing::AssertionResult follows_output_rule(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if ((byte >= 0x20 && byte <= 0x7e) || byte == 0x07) {
      ++i;
      continue;
    }
    if (byte == 0x1b) {
      if (const std::size_t length = own_sequence(bytes.substr(i))) {
        i += length;
        continue;
      }
      return ::testing::AssertionFailure()
             << "an escape sequence the renderer does not make, at byte " << i << " of "
             << bytes.size() << ":" << hex_around(bytes, i);
    }
    char32_t cp = 0;
    if (const std::size_t length = decode_utf8(bytes.substr(i), cp)) {
      if (glyphs().count(cp) == 0)
        return ::testing::AssertionFailure()
               << "U+" << std::hex << static_cast<unsigned long>(cp) << std::dec
               << " is no glyph of the PC character set, at byte " << i << ":"
               << hex_around(bytes, i);
      i += length;
      continue;
    }
    return ::testing::AssertionFailure() << "a control or a byte that is not UTF-8, at byte " << i
                                         << " of " << bytes.size() << ":" << hex_around(bytes, i);
  }
  return ::testing::AssertionSuccess();
}

std::string hostile_bytes() {
  const std::string esc = "\x1b", bel = "\a", st = "\x1b\\";
  std::string csi_flood = esc + "[";
  for (int i = 0; i < 1000; ++i) csi_flood += "1;";
  csi_flood += "m";
  const std::string lines[] = {
      esc + "]52;c;SGVsbG8=" + bel,  // clipboard write
      esc + "]2;PWNED" + bel,        // window title
      esc + "]0;PWNED" + st,
      esc + "]8;;http://x" + st + "t" + esc + "]8;;" + st,  // hyperlink
      esc + "[2J" + esc + "[H",
      esc + "#8",  // screen alignment test
      esc + "c",   // full reset
      esc + "[?1049h",
      esc + "[?25l",
      esc + "[?1000h",
      esc + "(0qqq",
      "\x0eqqq\x0f",
      // Each of these makes a terminal answer, as if typed.
      esc + "[c" + esc + "[6n" + esc + "Z" + esc + "[>c" + esc + "[21t" + esc + "P$qm" + st,
      esc + "P1;2|secret" + st,  // device control string
      // C1 controls, as single bytes and in UTF-8.
      // clang-format off
      "\x9b" "2J" "\x9d" "0;x" + bel + "\xc2\x9b" "2J" "\xc2\x9d" "0;x" + bel,
      // clang-format on
      esc + "]2;never-terminated\n",
      csi_flood,
      std::string("\0\a\b\t\v\f", 6) + "mid\rline" + "\x7f\xff",
  };
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  // An OSC left open at the very end of the data.
  return text + esc + "]2;never-terminated";
}

std::string every_byte() {
  std::string text;
  for (int code = 0; code < 256; ++code)
    if (code != 26) text += static_cast<char>(code);
  return text + "\x1a" + "NEVER SHOWN\r\n";
}

std::string random_bytes(std::size_t size, std::uint32_t seed) {
  std::string text;
  text.reserve(size);
  std::uint32_t state = seed;
  while (text.size() < size) {
    state = state * 1664525u + 1013904223u;
    const char byte = static_cast<char>(state >> 24);
    if (byte != '\x1a') text += byte;
  }
  return text;
}

}  // namespace loramenu::testing
