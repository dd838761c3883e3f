#include "support/fake_file_service.hpp"

#include <algorithm>
#include <cstring>

namespace loramenu::testing {

void FakeFileService::add_file(const std::string& dos_path, std::string contents,
                               bool char_device) {
  Entry& e = entries_[dos_path];
  e.contents = std::move(contents);
  e.char_device = char_device;
  e.directory = false;
}

void FakeFileService::remove_file(const std::string& dos_path) { entries_.erase(dos_path); }

void FakeFileService::add_directory(const std::string& dos_path) {
  entries_[dos_path].directory = true;
}

void FakeFileService::fail_open(const std::string& dos_path, ErrorNumber number) {
  entries_[dos_path].open_error = number;
}

void FakeFileService::fail_read(const std::string& dos_path, ErrorNumber number,
                                std::size_t after_bytes) {
  Entry& e = entries_[dos_path];
  e.read_error = number;
  e.read_error_after = after_bytes;
}

std::optional<std::string> FakeFileService::current_directory(char drive) const {
  if (drive == 'C') return std::string();
  return std::nullopt;
}

host::OpenedFile FakeFileService::open(std::string_view dos_path) {
  const auto it = entries_.find(std::string(dos_path));
  if (it == entries_.end()) {
    // A missing directory on the way is "path not found"; else "file not found".
    const std::string path(dos_path);
    const auto slash = path.rfind('\\');
    const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
    const bool parent_exists = parent.size() <= 2 || entries_.count(parent) != 0;
    raise_failure(parent_exists ? 53 : 76);
  }
  if (it->second.open_error) raise_failure(*it->second.open_error);
  if (it->second.directory) raise_failure(75);
  const int handle = next_handle_++;
  open_[handle] = Open{it->first, 0};
  return {handle, it->second.char_device};
}

std::size_t FakeFileService::read(int handle, std::uint8_t* into, std::size_t size) {
  ++reads_;
  Open& o = open_.at(handle);
  const auto it = entries_.find(o.path);
  if (it == entries_.end()) return 0;
  const Entry& e = it->second;
  if (e.read_error && o.position >= e.read_error_after) raise_failure(*e.read_error);
  std::size_t n = std::min(size, e.contents.size() - std::min(o.position, e.contents.size()));
  if (e.read_error) n = std::min(n, e.read_error_after - o.position);
  if (e.char_device) n = std::min<std::size_t>(n, 1);
  std::memcpy(into, e.contents.data() + o.position, n);
  o.position += n;
  return n;
}

void FakeFileService::close(int handle) { open_.erase(handle); }

}  // namespace loramenu::testing
