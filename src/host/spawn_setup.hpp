// What a child of the program is started with through posix_spawn: its
// attributes and file actions, released however the start ends, with the
// signal state that every child gets, and its argument vector. The command
// start (real_system) and the print command (real_printer) both use it;
// what each child is given beyond that is theirs.
#pragma once

#include <signal.h>
#include <spawn.h>

#include <string>
#include <vector>

namespace loramenu::host {

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawnattr_init(&attr_);
    posix_spawn_file_actions_init(&actions_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawnattr_t* attr() { return &attr_; }
  posix_spawn_file_actions_t* actions() { return &actions_; }

  // Every signal at its default and none blocked in the child, whatever the
  // program ignores or blocks; the flags that this needs, for the caller's
  // posix_spawnattr_setflags.
  short give_default_signals() {
    sigset_t defaults, empty;
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&attr_, &defaults);
    posix_spawnattr_setsigmask(&attr_, &empty);
    return POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  }

 private:
  posix_spawnattr_t attr_;
  posix_spawn_file_actions_t actions_;
};

// The argument vector of argv, pointing into it, as posix_spawn takes one.
inline std::vector<char*> spawn_arguments(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  return args;
}

}  // namespace loramenu::host
