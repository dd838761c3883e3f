#include "e2e/probes.hpp"

#include <sys/syscall.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace loramenu::testing {

namespace {

using Clock = std::chrono::steady_clock;

constexpr Timeout poll_interval{20};

std::string main_thread(pid_t pid, std::string_view file) { return thread_file(pid, pid, file); }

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

// The program waits for input in one poll over the terminal, the signals
// and standard input.
bool poll_call(long number) {
  // A 32-bit build waits in the time64 call on a new enough libc.
#ifdef SYS_poll
  if (number == SYS_poll) return true;
#endif
#ifdef SYS_ppoll_time64
  if (number == SYS_ppoll_time64) return true;
#endif
  return number == SYS_ppoll;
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
  const std::optional<ProcessStat> stat = parse_stat(main_thread(pid, "stat"));
  return stat ? stat->state : '?';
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
      look.asleep_in_wait = call && poll_call(*call);
      look.where = "system call " + (call ? std::to_string(*call) : std::string("unreadable"));
      break;
    }
    case WaitReading::KernelFunction: {
      const std::string wchan = main_thread_wchan(pid);
      look.asleep_in_wait =
          main_thread_state(pid) == 'S' && wchan.find("poll") != std::string::npos;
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

const char* source_of(WaitReading reading) {
  switch (reading) {
    case WaitReading::SystemCall: return "its system call";
    case WaitReading::KernelFunction: return "the kernel function it sleeps in";
    case WaitReading::SleepOnly: return "its sleep alone";
  }
  return "?";
}

}  // namespace

long main_thread_switches(pid_t pid) {
  return static_cast<long>(
      status_field(main_thread(pid, "status"), "voluntary_ctxt_switches").value_or(0));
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
         << " ms (read from " << source_of(reading) << ": main thread "
         << (last ? last->where : std::string("never seen")) << ")";
}

::testing::AssertionResult wait_until_waiting(pid_t pid, Timeout timeout) {
  return wait_until_waiting_again(pid, -1, timeout);
}

::testing::AssertionResult wait_for_state(pid_t pid, char state, Timeout timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    if (const auto now = process_state(pid); now && now->state == state)
      return ::testing::AssertionSuccess();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ::testing::AssertionFailure() << "process " << pid << " never reached state " << state;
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
