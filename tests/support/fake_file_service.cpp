/*
 * Keeps a file system in memory for tests, with the failures each path is to give. Setup calls
 * take DOS paths and leave contents and faults in entries_; is_directory, list_directory and open
 * look up paths already in host form. A successful open puts a handle with its own position in
 * open_, and read and peek both go through copy_out, which finds the entry again by path on each
 * call.
 */
#include "support/fake_file_service.hpp"

#include <algorithm>
#include <cstring>
#include <new>

namespace loramenu::testing {

// Only a leading "C:\" with a capital C is dropped, and case is kept: "C:\MENU\A.TXT" becomes
// "MENU/A.TXT", and "C:\" alone becomes the empty path, which is_directory takes as the root.
std::string FakeFileService::host_path(const std::string& dos_path) {
  std::string path = dos_path.rfind("C:\\", 0) == 0 ? dos_path.substr(3) : dos_path;
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

void FakeFileService::add_file(const std::string& dos_path, std::string contents,
                               bool char_device) {
  Entry& e = entry(dos_path);
  e.contents = std::move(contents);
  e.char_device = char_device;
  e.directory = false;
}

void FakeFileService::remove_file(const std::string& dos_path) {
  entries_.erase(host_path(dos_path));
}

void FakeFileService::add_directory(const std::string& dos_path) {
  entry(dos_path).directory = true;
}

void FakeFileService::fail_open(const std::string& dos_path, ErrorNumber number) {
  entry(dos_path).open_error = number;
}

// after_bytes counts from the start of the file, not per read. With 10, a first read of 16 bytes
// gets 10 and the next raises; a count beyond the file's size never raises.
void FakeFileService::fail_read(const std::string& dos_path, ErrorNumber number,
                                std::size_t after_bytes) {
  Entry& e = entry(dos_path);
  e.read_error = number;
  e.read_error_after = after_bytes;
}

// Only the pattern is stored, and copy_out repeats it up to size. It must not be empty, as its
// length is a divisor there.
void FakeFileService::add_generated_file(const std::string& dos_path, std::string pattern,
                                         std::size_t size) {
  Entry& e = entry(dos_path);
  e.contents = std::move(pattern);
  e.generated_size = size;
  e.directory = false;
}

void FakeFileService::fail_close(const std::string& dos_path, ErrorNumber number) {
  entry(dos_path).close_error = number;
}

void FakeFileService::exhaust_memory_on_read(const std::string& dos_path) {
  entry(dos_path).bad_alloc_on_read = true;
}

bool FakeFileService::is_directory(const std::string& path) const {
  if (path.empty()) return true;
  const auto it = entries_.find(path);
  if (it != entries_.end()) return it->second.directory;
  // A directory on the way to something kept is there with it.
  const std::string below = path + "/";
  // Keys are sorted, so if any begins with "MENU/", the first one not below it does. The slash
  // keeps "MENU2/A" from counting as inside "MENU".
  const auto next = entries_.lower_bound(below);
  return next != entries_.end() && next->first.rfind(below, 0) == 0;
}

std::vector<std::string> FakeFileService::list_directory(const std::string& directory) {
  if (!is_directory(directory)) raise_failure(err::path_not_found);
  const std::string prefix = directory.empty() ? "" : directory + "/";
  std::vector<std::string> names;
  for (const auto& [path, e] : entries_) {
    if (path.rfind(prefix, 0) != 0 || path.size() == prefix.size()) continue;
    std::string name = path.substr(prefix.size());
    name.erase(std::min(name.find('/'), name.size()));
    if (names.empty() || names.back() != name) names.push_back(std::move(name));
  }
  return names;
}

OpenedFile FakeFileService::open(const std::string& path) {
  const auto it = entries_.find(path);
  if (it == entries_.end()) {
    if (is_directory(path)) raise_failure(err::path_file_access_error);
    raise_failure(err::file_not_found);
  }
  // An error set for the path comes before the directory check, so it also replaces a directory's
  // own error.
  if (it->second.open_error) raise_failure(*it->second.open_error);
  if (it->second.directory) raise_failure(err::path_file_access_error);
  const int handle = next_handle_++;
  // The handle holds the path, so an entry may be removed while open: reads then give 0.
  open_[handle] = Open{it->first, 0};
  return {handle, it->second.char_device};
}

// A read that raises is still counted, but leaves the position where it was.
std::size_t FakeFileService::read(int handle, std::span<std::uint8_t> into) {
  ++reads_;
  const std::size_t n = copy_out(handle, into);
  open_.at(handle).position += n;
  return n;
}

std::size_t FakeFileService::peek(int handle, std::span<std::uint8_t> into) {
  const Open& o = open_.at(handle);
  const auto it = entries_.find(o.path);
  if (it == entries_.end() || it->second.char_device) return 0;
  // As the real one: a read that would fail ends the look, raising nothing.
  const Entry& e = it->second;
  if (e.read_error) {
    if (o.position >= e.read_error_after) return 0;
    // Stops the look just short of the failing byte, so copy_out has no read error to raise.
    into = into.first(std::min(into.size(), e.read_error_after - o.position));
  }
  return copy_out(handle, into);
}

std::size_t FakeFileService::copy_out(int handle, std::span<std::uint8_t> into) {
  const std::size_t size = into.size();
  const Open& o = open_.at(handle);
  const auto it = entries_.find(o.path);
  if (it == entries_.end()) return 0;
  const Entry& e = it->second;
  if (e.bad_alloc_on_read) throw std::bad_alloc();
  if (e.read_error && o.position >= e.read_error_after) raise_failure(*e.read_error);
  const std::size_t total = e.generated_size != 0 ? e.generated_size : e.contents.size();
  // The inner min keeps the unsigned subtraction from wrapping when the position is past the end.
  std::size_t n = std::min(size, total - std::min(o.position, total));
  if (e.read_error) n = std::min(n, e.read_error_after - o.position);
  if (e.char_device) n = std::min<std::size_t>(n, 1);
  if (e.generated_size != 0) {
    for (std::size_t i = 0; i < n; ++i)
      into[i] = static_cast<std::uint8_t>(e.contents[(o.position + i) % e.contents.size()]);
  } else {
    std::memcpy(into.data(), e.contents.data() + o.position, n);
  }
  return n;
}

void FakeFileService::close(int handle) {
  const auto o = open_.find(handle);
  if (o == open_.end()) return;
  // Copied first, since the erase destroys it. The handle is gone before any error is raised, so
  // closing it again does nothing.
  const std::string path = o->second.path;
  open_.erase(o);
  const auto it = entries_.find(path);
  if (it != entries_.end() && it->second.close_error) raise_failure(*it->second.close_error);
}

}  // namespace loramenu::testing
