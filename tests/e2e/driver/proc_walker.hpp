// What /proc says about processes, read with no more than the right to read
// them (never the right to trace them): which exist, their parents, names,
// state and CPU time, the numbers of their status files and what their
// environment holds. How a main thread waits for a key is the probes' job
// (e2e/probes.hpp), built on these.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loramenu::testing {

// A file of /proc/PID, or of one of its threads; empty once the process is
// gone or the file cannot be read.
std::string proc_file(pid_t pid, std::string_view file);
std::string thread_file(pid_t pid, pid_t tid, std::string_view file);

// What a stat file says.
struct ProcessStat {
  std::string comm;
  char state = '?';  // R, S, T (stopped), Z ...
  pid_t parent = 0;
  long cpu_ticks = 0;  // user and system time, in clock ticks
};
std::optional<ProcessStat> parse_stat(std::string_view text);
// Nothing once the process is gone or only a zombie.
std::optional<ProcessStat> process_state(pid_t pid);
bool alive(pid_t pid);
// The command name, without the line end.
std::string command_name(pid_t pid);

// A "Name:   value" line of a status file as a number (kB for Vm*, a
// hexadecimal mask for Sig*).
std::optional<std::uint64_t> status_field(std::string_view status, std::string_view name);
std::optional<std::uint64_t> status_number(pid_t pid, std::string_view name);

std::vector<pid_t> process_ids();
// Nothing once the process is gone or only a zombie.
std::optional<pid_t> parent_of(pid_t pid);
// Live children, and those of them whose command name is comm ("sleep").
std::vector<pid_t> children_of(pid_t parent);
std::vector<pid_t> children_named(pid_t parent, std::string_view comm);
// Processes whose environment holds this "NAME=value" entry: what a tree of
// processes started with it has left, orphans adopted by init included.
std::vector<pid_t> processes_with_environment(std::string_view entry);

}  // namespace loramenu::testing
