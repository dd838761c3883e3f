#include "commands/gzip_stream.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "commands/utf8_text.hpp"
#include "errors/jumps.hpp"

namespace loramenu {

namespace {

constexpr std::uint8_t magic[] = {0x1F, 0x8B};

// Compressed bytes are taken this many at a time.
constexpr std::size_t in_size = 16 * 1024;
// Room for the longest look ahead with what is left of the last one.
constexpr std::size_t out_size = 2 * utf8_look_ahead;

// zlib: a gzip header and trailer around the deflate data, with the
// largest window.
constexpr int gzip_window_bits = 15 + 16;

}  // namespace

bool starts_gzip_stream(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<std::uint8_t>(bytes[0]) == magic[0] &&
         static_cast<std::uint8_t>(bytes[1]) == magic[1];
}

struct GzipStream::Inflater {
  z_stream z{};
  // The last member has ended; another may follow.
  bool between_members = false;
  ~Inflater() { inflateEnd(&z); }
};

GzipStream::GzipStream(FileService& files, int handle) : files_(files), handle_(handle) {
  try {
    in_ = std::make_unique_for_overwrite<std::uint8_t[]>(in_size);
    out_ = std::make_unique_for_overwrite<std::uint8_t[]>(out_size);
    auto inflater = std::make_unique<Inflater>();
    if (inflateInit2(&inflater->z, gzip_window_bits) != Z_OK) raise_failure(err::out_of_memory);
    inflater_ = std::move(inflater);
  } catch (const std::bad_alloc&) {
    raise_failure(err::out_of_memory);
  }
}

GzipStream::~GzipStream() = default;

bool GzipStream::inflate_more() {
  if (out_pos_ == out_fill_) {
    out_pos_ = out_fill_ = 0;
  } else if (out_fill_ == out_size) {
    std::memmove(out_.get(), out_.get() + out_pos_, out_fill_ - out_pos_);
    out_fill_ -= out_pos_;
    out_pos_ = 0;
  }
  z_stream& z = inflater_->z;
  while (!ended_ && !failed_) {
    if (z.avail_in == 0) {
      std::size_t n = 0;
      try {
        n = files_.read(handle_, std::span(in_.get(), in_size));
      } catch (const Failure& failure) {
        failed_ = failure.number;
        break;
      }
      if (n == 0) {
        // The file may end between members, never inside one.
        if (inflater_->between_members)
          ended_ = true;
        else
          failed_ = err::device_io_error;
        break;
      }
      z.next_in = in_.get();
      z.avail_in = static_cast<uInt>(n);
    }
    if (inflater_->between_members) {
      // Another member, or padding after the last one, which gunzip too
      // leaves aside.
      if (*z.next_in != magic[0]) {
        ended_ = true;
        break;
      }
      inflater_->between_members = false;
    }
    z.next_out = out_.get() + out_fill_;
    z.avail_out = static_cast<uInt>(out_size - out_fill_);
    const int result = inflate(&z, Z_NO_FLUSH);
    const std::size_t produced = out_size - out_fill_ - z.avail_out;
    out_fill_ += produced;
    if (result == Z_STREAM_END) {
      inflater_->between_members = true;
      inflateReset(&z);
    } else if (result == Z_MEM_ERROR) {
      failed_ = err::out_of_memory;
    } else if (result != Z_OK && result != Z_BUF_ERROR) {
      // Data that is not deflate, or whose check does not match: a text
      // that cannot be read, as a damaged sector is.
      failed_ = err::device_io_error;
    }
    if (produced > 0) return true;
  }
  return false;
}

std::size_t GzipStream::read(std::span<std::uint8_t> into) {
  if (out_pos_ == out_fill_ && !inflate_more()) {
    if (failed_) raise_failure(*failed_);
    return 0;
  }
  const std::size_t n = std::min(into.size(), out_fill_ - out_pos_);
  std::memcpy(into.data(), out_.get() + out_pos_, n);
  out_pos_ += n;
  return n;
}

std::size_t GzipStream::peek(std::span<std::uint8_t> into) {
  const std::size_t want = std::min(into.size(), utf8_look_ahead);
  if (out_pos_ > 0) {
    std::memmove(out_.get(), out_.get() + out_pos_, out_fill_ - out_pos_);
    out_fill_ -= out_pos_;
    out_pos_ = 0;
  }
  while (out_fill_ < want && inflate_more()) {
  }
  const std::size_t n = std::min(want, out_fill_);
  std::memcpy(into.data(), out_.get(), n);
  return n;
}

}  // namespace loramenu
