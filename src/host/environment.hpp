// The program's environment as it is now, one NAME=value entry each.
#pragma once

#include <string>
#include <vector>

namespace loramenu::host {

std::vector<std::string> environment_entries();

}  // namespace loramenu::host
