#include "pty_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "e2e/driver/proc_walker.hpp"

namespace loramenu::bench {

namespace {

using namespace std::chrono_literals;

[[noreturn]] void fail_errno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void set_cloexec(int fd) {
  if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) fail_errno("fcntl");
}

// Negative time becomes zero, since ppoll refuses a negative timespec. 1.5 s gives {1, 500000000}.
timespec timespec_of(Clock::duration left) {
  if (left < Clock::duration::zero()) left = Clock::duration::zero();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
  return {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

std::string_view bytes_of(Key key, bool application) {
  switch (key) {
    case Key::Up: return application ? "\x1bOA" : "\x1b[A";
    case Key::Down: return application ? "\x1bOB" : "\x1b[B";
    case Key::Enter: return "\r";
    case Key::Space: return " ";
    case Key::C: return "C";
  }
  return "";
}

// Always five bytes, so colours can be joined without separators. An rgb of 0x123456 ends in 0x12,
// 0x34, 0x56.
void append_colour(std::string& out, const testing::EmulatorColour& colour) {
  out += static_cast<char>(colour.kind);
  out += static_cast<char>(colour.index);
  out += static_cast<char>(colour.rgb >> 16);
  out += static_cast<char>(colour.rgb >> 8);
  out += static_cast<char>(colour.rgb);
}

}  // namespace

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

std::size_t Reply::bytes() const {
  std::size_t total = 0;
  for (const Piece& piece : pieces) total += piece.bytes.size();
  return total;
}

std::string Reply::all_bytes() const {
  std::string all;
  for (const Piece& piece : pieces) all += piece.bytes;
  return all;
}

std::string find_program(const std::string& name) {
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  // The test is <= so that an empty entry after a last colon is still seen. For "/bin:" the second
  // round has start = end = 5 and looks in ".", which is what an empty PATH entry means.
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

PtyProgram::PtyProgram(const Launch& launch) : name_(launch.name) {
  const std::string path = find_program(launch.argv.at(0));
  if (path.empty()) throw std::runtime_error(launch.name + ": no " + launch.argv[0] + " in PATH");
  // Everything the child needs is made before the fork: between fork and
  // exec it may only make calls that are safe there.
  std::vector<char*> argv, envp;
  // These pointers lead into launch's own strings, which stay alive through the fork; the child
  // then has its own copy of that memory.
  for (const std::string& arg : launch.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  for (const std::string& entry : launch.environment)
    envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  const std::string dir = launch.dir.string();

  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) fail_errno("openpty");
  set_cloexec(master_);
  set_cloexec(slave);
  int gate[2];
  if (pipe2(gate, O_CLOEXEC) != 0) {
    close(slave);
    fail_errno("pipe");
  }
  pid_ = fork();
  if (pid_ == 0) {
    // A session of its own with the pseudo-terminal as its controlling
    // terminal, as a terminal window's shell has; the signals as a shell
    // would leave them, not as this bench set them.
    setsid();
    // Only a session leader without a controlling terminal can take one, so setsid must come
    // first.
    ioctl(slave, TIOCSCTTY, 0);
    // A descriptor made by dup2 does not inherit close-on-exec, so 0, 1 and 2 survive the exec
    // although slave itself is marked.
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    // An ignored signal stays ignored across exec, while a handler would be reset.
    signal(SIGPIPE, SIG_DFL);
    // While the child held a write end itself, its read below could not see end of file if the
    // bench died.
    close(gate[1]);
    if (chdir(dir.c_str()) != 0) _exit(126);
    char go = 0;
    ssize_t got = 0;
    while ((got = read(gate[0], &go, 1)) < 0 && errno == EINTR) {
    }
    if (got != 1) _exit(125);  // the bench went away before the start
    // Nothing of the bench's but the terminal: no descriptor that this
    // process inherited and did not mark close-on-exec.
    close_range(3, ~0U, 0);
    execve(path.c_str(), argv.data(), envp.data());
    // Reached only when the exec failed. _exit skips the exit handlers and stdio buffers copied
    // from the bench.
    _exit(127);
  }
  // Saved because the closes below may overwrite errno before the failure is reported.
  const int fork_errno = errno;
  // The child must hold the last open slave side: only then does a read of the master fail once
  // the program has gone, which is how collect() notices the end.
  close(slave);
  close(gate[0]);
  gate_ = gate[1];
  if (pid_ < 0) {
    errno = fork_errno;
    fail_errno("fork");
  }
  // collect() and flood() read until EAGAIN, so on a blocking descriptor they would hang after the
  // last waiting byte.
  if (fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK) != 0) fail_errno("fcntl");
}

PtyProgram::~PtyProgram() {
  if (gate_ >= 0) close(gate_);
  // Once the process is reaped its number may belong to another one, so no signal may be sent
  // then.
  if (pid_ > 0 && !reaped_) {
    // The child leads its own process group once it has run setsid; until
    // then only the process itself is there to end.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_ >= 0) close(master_);
}

Clock::time_point PtyProgram::release() {
  // Let go only once the child sleeps at the gate, so that what is timed is
  // the program's start and not the rest of the fork.
  const Clock::time_point deadline = Clock::now() + 5s;
  for (;;) {
    const std::optional<testing::ProcessStat> state = testing::process_state(pid_);
    if (state && state->state == 'S') break;
    if (Clock::now() > deadline) throw std::runtime_error(name_ + ": never reached the gate");
    std::this_thread::sleep_for(100us);
  }
  // Taken before the write, so the child's waking up counts as part of the start.
  const Clock::time_point at = Clock::now();
  if (write(gate_, "g", 1) != 1) fail_errno(name_ + ": the gate");
  close(gate_);
  // Marks the gate as closed, so that the destructor does not close a descriptor number that may
  // be in use again.
  gate_ = -1;
  return at;
}

void PtyProgram::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd fd{master_, POLLOUT, 0};
      poll(&fd, 1, 100);
    } else if (n < 0 && errno != EINTR) {
      fail_errno(name_ + ": write to the terminal");
    }
  }
}

Clock::time_point PtyProgram::send(Key key) {
  const std::string_view bytes = bytes_of(key, cursor_keys_application_);
  const Clock::time_point at = Clock::now();
  write_all(bytes);
  return at;
}

std::string_view PtyProgram::key_bytes(Key key) const {
  return bytes_of(key, cursor_keys_application_);
}

PtyProgram::Flooded PtyProgram::flood(std::string_view bytes, std::chrono::milliseconds quiet,
                                      std::chrono::milliseconds stall) {
  char sink[65536];
  // If no output comes at all, last_output stays at the moment of the call.
  Flooded result{Clock::now(), 0};
  Clock::time_point progress = Clock::now();
  for (;;) {
    if (!bytes.empty() && Clock::now() - progress > stall) break;
    // POLLOUT is asked for only while bytes are left. A terminal with room is always writable, so
    // poll would otherwise return at once and the quiet time could never run out.
    pollfd fd{master_, static_cast<short>(bytes.empty() ? POLLIN : POLLIN | POLLOUT), 0};
    // While bytes are left it wakes at least every 100 ms to check for a stall; after that each
    // output starts the quiet time anew.
    const int ready = poll(&fd, 1, bytes.empty() ? static_cast<int>(quiet.count()) : 100);
    if (ready < 0 && errno != EINTR) fail_errno("poll");
    if (ready == 0 && bytes.empty()) break;
    // Output is drained between writes, since a program blocked on a full terminal would not get
    // round to reading its keys.
    if (fd.revents & POLLIN) {
      while (read(master_, sink, sizeof sink) > 0) result.last_output = progress = Clock::now();
    }
    if (!bytes.empty() && (fd.revents & POLLOUT)) {
      const ssize_t n = write(master_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        progress = Clock::now();
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        fail_errno(name_ + ": flood");
      }
    }
    if (fd.revents & (POLLHUP | POLLERR)) throw std::runtime_error(name_ + ": ended in a flood");
  }
  // The output read here was not followed, so the old tail no longer adjoins what comes next and
  // could form a false sequence with it.
  tail_.clear();
  result.unwritten = bytes.size();
  return result;
}

void PtyProgram::feed(std::string_view bytes) {
  terminal_.feed(bytes);
  history_ += bytes;
  // The cursor key mode (DECCKM): the later of a set and a reset wins. The
  // last few bytes are kept for a sequence that comes in two pieces.
  const std::string seen = tail_ + std::string(bytes);
  const std::size_t set = seen.rfind("\x1b[?1h"), reset = seen.rfind("\x1b[?1l");
  if (set != std::string::npos && (reset == std::string::npos || set > reset))
    cursor_keys_application_ = true;
  else if (reset != std::string::npos)
    cursor_keys_application_ = false;
  tail_ = seen.substr(seen.size() > 4 ? seen.size() - 4 : 0);
}

Reply PtyProgram::collect(Clock::time_point sent, const std::function<bool()>& done,
                          std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  Reply reply;
  reply.sent = sent;
  bool shown = false;
  const Clock::time_point deadline = Clock::now() + limit;
  for (;;) {
    const Clock::time_point now = Clock::now();
    // Quiet is counted from the latest piece, not from the one that satisfied done. A piece exists
    // here, because shown is set only after one was fed.
    if (shown && now >= reply.pieces.back().at + quiet) return reply;
    if (now > deadline)
      throw std::runtime_error(name_ + ": " + (reply.pieces.empty() ? "nothing came" : "timed out") +
                               "; the screen:\n" + dump());
    pollfd fd{master_, POLLIN, 0};
    // Before the screen is right the wait may last to the deadline, afterwards only to the end of
    // the quiet time. Waking early is harmless, as the loop checks both again.
    const timespec left = timespec_of((shown ? reply.pieces.back().at + quiet : deadline) - now);
    const int ready = ppoll(&fd, 1, &left, nullptr);
    if (ready < 0 && errno != EINTR) fail_errno("ppoll");
    if (ready <= 0) continue;
    // Everything there is, each read stamped the moment it returns; the
    // screen is looked at only once nothing more is waiting.
    const std::size_t first_new = reply.pieces.size();
    for (;;) {
      char buffer[65536];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) {
        reply.pieces.push_back({Clock::now(), std::string(buffer, static_cast<std::size_t>(n))});
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        // EIO once the program has gone and its side of the terminal with it.
        if (n == 0 || errno != EAGAIN) ended_ = true;
        break;
      }
    }
    // Pieces are fed one by one so that shown gets the stamp of the first that satisfies done. If
    // pieces came at 1, 2 and 4 ms and the second completes the screen, shown is 2 ms.
    for (std::size_t i = first_new; i < reply.pieces.size(); ++i) {
      feed(reply.pieces[i].bytes);
      if (!shown && done()) {
        shown = true;
        reply.shown = reply.pieces[i].at;
      }
    }
    // Checked after the feeding, so a program's last output can still satisfy done before its end
    // counts as a failure.
    if (ended_) {
      if (shown) return reply;
      throw std::runtime_error(name_ + ": ended; the screen:\n" + dump());
    }
  }
}

Reply PtyProgram::collect_screen(Clock::time_point sent, const std::string& screen,
                                 std::chrono::milliseconds quiet) {
  return collect(sent, [&] { return snapshot() == screen; }, quiet);
}

Reply PtyProgram::settle(Clock::time_point sent, std::chrono::milliseconds quiet) {
  // done holds after the first piece, so shown is that piece's time; if nothing comes, collect()
  // throws at its default limit.
  return collect(sent, [] { return true; }, quiet);
}

std::string PtyProgram::snapshot() const {
  std::string out;
  out.reserve(25 * 80 * 12);
  for (int row = 1; row <= terminal_.rows(); ++row) {
    for (int col = 1; col <= terminal_.cols(); ++col) {
      const testing::EmulatorCell cell = terminal_.cell(row, col);
      out += cell.glyph;
      out += '\0';
      // A blank cell shows only its background: the foreground and blink
      // a program leaves there are nothing a person sees.
      const bool blank = cell.glyph == " ";
      append_colour(out, blank ? testing::EmulatorColour{} : cell.fg);
      append_colour(out, cell.bg);
      out += static_cast<char>((cell.blink && !blank ? 1 : 0) | (cell.decorated() ? 2 : 0));
    }
  }
  // Where a hidden cursor stands is nothing the screen shows.
  if (terminal_.cursor_visible())
    out += "cursor " + std::to_string(terminal_.cursor_row()) + " " +
           std::to_string(terminal_.cursor_col());
  return out;
}

std::string PtyProgram::dump() const {
  std::string out;
  for (int row = 1; row <= terminal_.rows(); ++row) out += "|" + terminal_.row_text(row) + "|\n";
  return out;
}

bool PtyProgram::wait_exit(std::chrono::milliseconds limit) {
  if (reaped_) return true;
  const Clock::time_point deadline = Clock::now() + limit;
  for (;;) {
    const pid_t got = waitpid(pid_, nullptr, WNOHANG);
    // waitpid gives 0 while the child runs. ECHILD means there is no child left to wait for and
    // counts as ended.
    if (got == pid_ || (got < 0 && errno == ECHILD)) {
      reaped_ = true;
      return true;
    }
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
}

}  // namespace loramenu::bench
