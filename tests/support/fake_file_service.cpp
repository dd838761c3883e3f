#include "support/fake_file_service.hpp"

#include <algorithm>
#include <cstring>
#include <new>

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

void FakeFileService::add_generated_file(const std::string& dos_path, std::string pattern,
                                         std::size_t size) {
  Entry& e = entries_[dos_path];
  e.contents = std::move(pattern);
  e.generated_size = size;
  e.directory = false;
}

void FakeFileService::fail_close(const std::string& dos_path, ErrorNumber number) {
  entries_[dos_path].close_error = number;
}

void FakeFileService::exhaust_memory_on_read(const std::string& dos_path) {
  entries_[dos_path].bad_alloc_on_read = true;
}

void FakeFileService::set_current_directory(char drive, std::optional<std::string> directory) {
  directories_[drive] = std::move(directory);
}

std::optional<std::string> FakeFileService::current_directory(char drive) const {
  const auto it = directories_.find(drive);
  if (it == directories_.end()) return std::nullopt;
  return it->second;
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
  if (e.bad_alloc_on_read) throw std::bad_alloc();
  if (e.read_error && o.position >= e.read_error_after) raise_failure(*e.read_error);
  const std::size_t total = e.generated_size != 0 ? e.generated_size : e.contents.size();
  std::size_t n = std::min(size, total - std::min(o.position, total));
  if (e.read_error) n = std::min(n, e.read_error_after - o.position);
  if (e.char_device) n = std::min<std::size_t>(n, 1);
  if (e.generated_size != 0) {
    for (std::size_t i = 0; i < n; ++i)
      into[i] = static_cast<std::uint8_t>(e.contents[(o.position + i) % e.contents.size()]);
  } else {
    std::memcpy(into, e.contents.data() + o.position, n);
  }
  o.position += n;
  return n;
}

void FakeFileService::close(int handle) {
  const auto o = open_.find(handle);
  if (o == open_.end()) return;
  const std::string path = o->second.path;
  open_.erase(o);
  const auto it = entries_.find(path);
  if (it != entries_.end() && it->second.close_error) raise_failure(*it->second.close_error);
}

}  // namespace loramenu::testing
