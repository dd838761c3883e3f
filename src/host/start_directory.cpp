#include "host/start_directory.hpp"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace loramenu::host {

StartDirectory enter_start_directory(const std::optional<std::string>& directory) {
  StartDirectory start;
  if (directory && ::chdir(directory->c_str()) != 0) {
    start.problem = "cannot start in '" + *directory + "': " + std::strerror(errno);
    return start;
  }
  char cwd[PATH_MAX];
  start.path = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
  // Left as it was, PWD would tell the commands the directory the program
  // was started from; it is set as a shell's cd sets it.
  if (directory && start.path != ".") ::setenv("PWD", start.path.c_str(), 1);
  return start;
}

}  // namespace loramenu::host
