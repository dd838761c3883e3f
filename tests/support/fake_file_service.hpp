// An in-memory file service for tests: files and directories by their
// complete DOS path ("C:\DOCS\README.DOC"), refusals on demand, and a count
// of the reads the file input made.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "errors/jumps.hpp"
#include "host/file_service.hpp"

namespace loramenu::testing {

class FakeFileService final : public host::FileService {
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
  // The current directory of a drive; nothing: the drive has none.
  void set_current_directory(char drive, std::optional<std::string> directory);

  int reads() const { return reads_; }
  int open_handles() const { return static_cast<int>(open_.size()); }

  char current_drive() const override { return 'C'; }
  std::optional<std::string> current_directory(char drive) const override;
  host::OpenedFile open(std::string_view dos_path) override;
  std::size_t read(int handle, std::uint8_t* into, std::size_t size) override;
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
  std::map<std::string, Entry> entries_;
  std::map<int, Open> open_;
  std::map<char, std::optional<std::string>> directories_{{'C', std::string()}};
  int next_handle_ = 5;
  int reads_ = 0;
};

}  // namespace loramenu::testing
