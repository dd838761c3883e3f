// Sequential text input on numbered channels: open a file or device for
// reading, test for its end, read free-format fields or whole lines, close
// everything. Names go through the DOS name rules before the file service
// sees them. Every refusal raises its error number.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/file_service.hpp"

namespace loramenu {

class InputFiles {
 public:
  explicit InputFiles(host::FileService& service);
  ~InputFiles();
  InputFiles(const InputFiles&) = delete;
  InputFiles& operator=(const InputFiles&) = delete;

  void open_for_reading(int channel, std::string_view name);
  bool at_end_of_file(int channel);
  std::string read_field(int channel);
  std::string read_line(int channel);
  void close_all_files();

  bool any_open() const;

 private:
  struct InputFile;
  host::FileService& service_;
  std::array<std::unique_ptr<InputFile>, 256> channels_;
};

}  // namespace loramenu
