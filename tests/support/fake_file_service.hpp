// An in-memory file service for tests: a start directory of files and
// directories, refusals on demand, and a count of the reads the file input
// made. Paths are written as the DOS lens would reach them, as in
// "C:\DOCS\README.DOC", each component being the host name as it is kept,
// in any case; directories on the way to a file are there with it.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "commands/file_service.hpp"
#include "errors/jumps.hpp"

namespace loramenu::testing {

class FakeFileService final : public FileService {
 public:
  void add_file(const std::string& dos_path, std::string contents, bool char_device = false);
  void remove_file(const std::string& dos_path);
  void add_directory(const std::string& dos_path);
  // Opening this path raises the number.
  void fail_open(const std::string& dos_path, ErrorNumber number);
  // Reading this path raises the number once this many bytes have been read.
  void fail_read(const std::string& dos_path, ErrorNumber number, std::size_t after_bytes);
  // A file of this size made of the pattern over and over, produced as it
  // is read: large files cost no memory.
  void add_generated_file(const std::string& dos_path, std::string pattern, std::size_t size);
  // Closing this path raises the number (the handle is released all the same).
  void fail_close(const std::string& dos_path, ErrorNumber number);
  // Reading this path throws std::bad_alloc, as an exhausted heap would.
  void exhaust_memory_on_read(const std::string& dos_path);

  int reads() const { return reads_; }
  int open_handles() const { return static_cast<int>(open_.size()); }

  // The host path that a path of these tests stands for: "C:\DOCS\X" is
  // "DOCS/X".
  static std::string host_path(const std::string& dos_path);

  std::vector<std::string> list_directory(const std::string& directory) override;
  OpenedFile open(const std::string& path) override;
  std::size_t read(int handle, std::span<std::uint8_t> into) override;
  // Looks as far ahead as asked, as the real service does up to its block.
  std::size_t peek(int handle, std::span<std::uint8_t> into) override;
  void close(int handle) override;

 private:
  struct Entry {
    std::string contents;
    bool directory = false;
    bool char_device = false;
    std::optional<ErrorNumber> open_error;
    std::optional<ErrorNumber> read_error;
    std::size_t read_error_after = 0;
    std::size_t generated_size = 0;  // contents is the pattern when set
    bool bad_alloc_on_read = false;
    std::optional<ErrorNumber> close_error;
  };
  struct Open {
    std::string path;
    std::size_t position = 0;
  };
  Entry& entry(const std::string& dos_path) { return entries_[host_path(dos_path)]; }
  // The bytes from the open file's position on, as a read would give them.
  std::size_t copy_out(int handle, std::span<std::uint8_t> into);
  bool is_directory(const std::string& path) const;

  // By host path.
  std::map<std::string, Entry> entries_;
  std::map<int, Open> open_;
  int next_handle_ = 5;
  int reads_ = 0;
};

}  // namespace loramenu::testing
