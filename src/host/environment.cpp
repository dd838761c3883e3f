/*
 * Copies the environment into strings that later changes to it cannot alter.
 */
#include "host/environment.hpp"

extern char** environ;

namespace loramenu::host {

std::vector<std::string> environment_entries() {
  std::vector<std::string> entries;
  // A null environ gives an empty list.
  for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
  return entries;
}

}  // namespace loramenu::host
