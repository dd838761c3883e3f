// Files for the end-to-end layer: a temporary directory that goes with
// everything in it, reading a file whole, and the text forms the tests write
// and compare (CR LF line ends, an answer without its trailing blanks).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace loramenu::testing {

// A temporary directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes exactly these bytes; parent directories are made as needed.
  std::filesystem::path write_file(std::string_view name, std::string_view bytes) const;
  std::filesystem::path make_dir(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

// The whole file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);
bool file_exists(const std::filesystem::path& path);
// Every "\n" as "\r\n", for files written the way DOS editors leave them.
std::string crlf(std::string_view text);
// Without the spaces and line ends at its end: a file of one line, a tmux
// answer, a screen row.
std::string trim_right(std::string text);

}  // namespace loramenu::testing
