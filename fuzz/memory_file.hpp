// A file service that holds one file in memory, for the fuzz targets that
// read their input as a file's contents. Whatever name is opened, this file
// is it; as a device it cannot be looked ahead at, as a real one cannot.
// The test suite's richer fake lives in tests/support.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/file_service.hpp"

namespace loramenu::fuzzing {

class MemoryFile final : public FileService {
 public:
  explicit MemoryFile(std::string_view data, bool char_device = false)
      : data_(data), char_device_(char_device) {}
  std::vector<std::string> list_directory(const std::string&) override { return {"FUZZ.TXT"}; }
  OpenedFile open(const std::string&) override { return {3, char_device_}; }
  std::size_t read(int, std::span<std::uint8_t> into) override {
    const std::size_t n = copy_out(into);
    position_ += n;
    return n;
  }
  std::size_t peek(int, std::span<std::uint8_t> into) override {
    return char_device_ ? 0 : copy_out(into);
  }
  void close(int) override {}

 private:
  std::size_t copy_out(std::span<std::uint8_t> into) const {
    const std::size_t n = std::min(into.size(), data_.size() - position_);
    std::memcpy(into.data(), data_.data() + position_, n);
    return n;
  }

  std::string_view data_;
  bool char_device_;
  std::size_t position_ = 0;
};

}  // namespace loramenu::fuzzing
