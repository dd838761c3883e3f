#include "host/real_file_service.hpp"

#include "errors/failure.hpp"

namespace loramenu::host {

// Placeholder until the lens over the start directory is built.
RealFileService::RealFileService(std::string root) : root_(std::move(root)) {}
std::optional<std::string> RealFileService::current_directory(char drive) const {
  if (drive == 'C') return std::string();
  return std::nullopt;
}
OpenedFile RealFileService::open(std::string_view) { raise_failure(53); }
std::size_t RealFileService::read(int, std::uint8_t*, std::size_t) { return 0; }
void RealFileService::close(int) {}

}  // namespace loramenu::host
