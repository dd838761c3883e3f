#include "e2e/driver/test_files.hpp"

#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace loramenu::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  fs::path base = fs::temp_directory_path();
  // A tmux socket path must fit in sockaddr_un; a long TMPDIR would not.
  if (base.string().size() > 60) base = "/tmp";
  std::string pattern = (base / "loramenu-e2e-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
  // Something still writing into it (a late pipe-pane cat) can make the
  // first attempt fail on a directory that just gained an entry.
  if (ec) fs::remove_all(path_, ec);
}

fs::path TempDir::write_file(std::string_view name, std::string_view bytes) const {
  const fs::path file = path_ / fs::path(name);
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file;
}

fs::path TempDir::make_dir(std::string_view name) const {
  const fs::path dir = path_ / fs::path(name);
  fs::create_directories(dir);
  return dir;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool file_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

std::string crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string trim_right(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

}  // namespace loramenu::testing
