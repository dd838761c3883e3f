#include "commands/input_files.hpp"

#include "errors/failure.hpp"

namespace loramenu {

// Placeholder until file input is built: every open fails as a missing file.
struct InputFiles::InputFile {};

InputFiles::InputFiles(host::FileService& service) : service_(service) {}
InputFiles::~InputFiles() = default;

void InputFiles::open_for_reading(int, std::string_view) { raise_failure(53); }
bool InputFiles::at_end_of_file(int) { raise_failure(52); }
std::string InputFiles::read_field(int) { raise_failure(52); }
std::string InputFiles::read_line(int) { raise_failure(52); }
void InputFiles::close_all_files() {
  for (auto& channel : channels_) channel.reset();
}
bool InputFiles::any_open() const {
  for (const auto& channel : channels_)
    if (channel) return true;
  return false;
}

}  // namespace loramenu
