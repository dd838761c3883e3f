// The directory the program starts in: drive C: for every name it opens, and
// the directory its commands run in. Given on the command line, it is
// entered before anything else happens, so that the program and everything
// it starts behave as if started there.
#pragma once

#include <optional>
#include <string>

namespace loramenu::host {

struct StartDirectory {
  // Where the program now is, as an absolute path where the system can say.
  std::string path;
  // Why the directory asked for could not be entered, naming it with its
  // control bytes escaped; empty when it was.
  std::string problem;
};

// Enters the directory when one is given (and tells the shells to come
// through PWD), then says where the program is. utf8: the problem goes to
// a UTF-8 terminal, so UTF-8 characters of the name may show as they are.
StartDirectory enter_start_directory(const std::optional<std::string>& directory, bool utf8);

}  // namespace loramenu::host
