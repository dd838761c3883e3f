// What the command file check asks of the system, answered by the real one:
// the program's environment, and whether a program file is there to run.
// The check itself is control/command_file_check.
#pragma once

#include <string>
#include <vector>

#include "control/command_file_check.hpp"

namespace loramenu::host {

class RealCheckHost final : public CheckHost {
 public:
  explicit RealCheckHost(std::string start_directory)
      : start_directory_(std::move(start_directory)) {}

  std::vector<std::string> environment() const override;
  bool can_run(const std::string& path) const override;

 private:
  std::string start_directory_;
};

}  // namespace loramenu::host
