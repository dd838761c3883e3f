/*
 * Answers questions about processes from the text files under /proc, read anew on each call.
 * proc_file fetches a text, parse_stat and status_field pick values out of it, and the searches
 * apply these to the list from process_ids. A process may end between two reads, so one that has
 * gone is an ordinary empty result, and a returned list describes a moment already past.
 */
#include "e2e/driver/proc_walker.hpp"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "e2e/driver/test_files.hpp"

namespace loramenu::testing {

namespace {

namespace fs = std::filesystem;

bool digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Z is a zombie and X a dead process; a stopped one still counts as live.
bool live(const ProcessStat& stat) { return stat.state != 'Z' && stat.state != 'X'; }

}  // namespace

std::string proc_file(pid_t pid, std::string_view file) {
  return read_file("/proc/" + std::to_string(pid) + "/" + std::string(file));
}

std::string thread_file(pid_t pid, pid_t tid, std::string_view file) {
  return proc_file(pid, "task/" + std::to_string(tid) + "/" + std::string(file));
}

std::optional<ProcessStat> parse_stat(std::string_view text) {
  // The command name sits in parentheses and may hold anything, ')' too.
  const std::size_t open = text.find('('), close = text.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return std::nullopt;
  ProcessStat stat;
  // From "42 (a) b) S 7" this takes "a) b", and the parse goes on at the state S.
  stat.comm = text.substr(open + 1, close - open - 1);
  std::istringstream rest{std::string(text.substr(close + 1))};
  long parent = 0;
  if (!(rest >> stat.state >> parent)) return std::nullopt;
  stat.parent = static_cast<pid_t>(parent);
  // Fields 5 to 13, then utime and stime.
  std::string skip;
  for (int i = 0; i < 9; ++i) rest >> skip;
  long user = 0, system = 0;
  // A text that ends too early gives nothing at all, not a result with zero ticks.
  if (!(rest >> user >> system)) return std::nullopt;
  stat.cpu_ticks = user + system;
  return stat;
}

std::optional<ProcessStat> process_state(pid_t pid) {
  std::optional<ProcessStat> stat = parse_stat(proc_file(pid, "stat"));
  if (stat && !live(*stat)) return std::nullopt;  // already dead, only not reaped
  return stat;
}

bool alive(pid_t pid) { return process_state(pid).has_value(); }

std::string command_name(pid_t pid) {
  std::string comm = proc_file(pid, "comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  return comm;
}

std::optional<std::uint64_t> status_field(std::string_view status, std::string_view name) {
  // Matched with its colon at the start of a line, so Pid does not find PPid.
  const std::string key = std::string(name) + ":";
  const int base = name.rfind("Sig", 0) == 0 ? 16 : 10;
  std::istringstream lines{std::string(status)};
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(key, 0) != 0) continue;
    try {
      // stoull skips the blanks before the number and stops after it, so "VmRSS:  1234 kB" gives
      // 1234. It throws when no number is there.
      return std::stoull(line.substr(key.size()), nullptr, base);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<std::uint64_t> status_number(pid_t pid, std::string_view name) {
  return status_field(proc_file(pid, "status"), name);
}

std::vector<pid_t> process_ids() {
  std::vector<pid_t> pids;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    // /proc also holds names such as "self", on which stol would throw.
    if (digits(name)) pids.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return pids;
}

std::optional<pid_t> parent_of(pid_t pid) {
  const std::optional<ProcessStat> stat = process_state(pid);
  if (!stat) return std::nullopt;
  return stat->parent;
}

std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> children;
  // parent_of gives nothing for a zombie, and an empty optional equals no pid, so only live
  // children pass.
  for (pid_t pid : process_ids())
    if (parent_of(pid) == parent) children.push_back(pid);
  return children;
}

std::vector<pid_t> children_named(pid_t parent, std::string_view comm) {
  std::vector<pid_t> found;
  for (pid_t pid : process_ids()) {
    // One read serves both tests, so parent and name belong to the same moment. The kernel cuts
    // comm to 15 characters, and a longer name finds nothing.
    const std::optional<ProcessStat> stat = process_state(pid);
    if (stat && stat->parent == parent && stat->comm == comm) found.push_back(pid);
  }
  return found;
}

std::vector<pid_t> processes_with_environment(std::string_view entry) {
  std::vector<pid_t> found;
  for (pid_t pid : process_ids()) {
    const std::string env = proc_file(pid, "environ");
    for (std::size_t start = 0; start < env.size();) {
      // Entries end in a NUL byte. If the last one lacks it, npos is brought down to the size,
      // which also ends the loop.
      const std::size_t end = std::min(env.find('\0', start), env.size());
      // Compares the whole entry, so "A=1" does not match "A=10".
      if (std::string_view(env).substr(start, end - start) == entry) {
        found.push_back(pid);
        break;
      }
      start = end + 1;
    }
  }
  return found;
}

}  // namespace loramenu::testing
