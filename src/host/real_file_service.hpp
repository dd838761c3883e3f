// The start directory seen as drive C: through the DOS name rules.
#pragma once

#include <string>

#include "host/file_service.hpp"

namespace loramenu::host {

class RealFileService final : public FileService {
 public:
  explicit RealFileService(std::string root);
  char current_drive() const override { return 'C'; }
  std::optional<std::string> current_directory(char drive) const override;
  OpenedFile open(std::string_view dos_path) override;
  std::size_t read(int handle, std::uint8_t* into, std::size_t size) override;
  void close(int handle) override;

 private:
  std::string root_;
};

}  // namespace loramenu::host
