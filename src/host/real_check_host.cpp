#include "host/real_check_host.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "host/environment.hpp"

namespace loramenu::host {

std::vector<std::string> RealCheckHost::environment() const { return environment_entries(); }

bool RealCheckHost::can_run(const std::string& path) const {
  const std::string full = path.starts_with('/') ? path : start_directory_ + "/" + path;
  struct stat st {};
  // A shell runs a regular file that may be executed, nothing else.
  return ::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0;
}

}  // namespace loramenu::host
