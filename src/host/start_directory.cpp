#include "host/start_directory.hpp"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "control/visible_bytes.hpp"

namespace loramenu::host {

StartDirectory enter_start_directory(const std::optional<std::string>& directory, bool utf8) {
  StartDirectory start;
  if (directory && ::chdir(directory->c_str()) != 0) {
    const int error = errno;
    // Echoed on the terminal: a folder name may hold any byte but NUL.
    start.problem =
        "cannot start in '" + visible_bytes(*directory, utf8) + "': " + std::strerror(error);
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
