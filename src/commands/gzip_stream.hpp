// A gzip-compressed file read as the text it decompresses to: what the file
// input reads in place of a document's own bytes once their first two are
// the gzip magic. Reads the compressed bytes through the file service and
// decompresses them with zlib as they are needed; members written one
// after the other read as one text, as gunzip gives them. A corrupt or cut
// stream is a read error, raised by the read that reaches it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "commands/file_service.hpp"
#include "errors/error_numbers.hpp"

namespace loramenu {

// The two bytes a gzip stream starts with.
bool starts_gzip_stream(std::string_view bytes);

class GzipStream {
 public:
  // Takes up the file at its start. No memory for the decompressor raises
  // "out of memory".
  GzipStream(FileService& files, int handle);
  ~GzipStream();
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  // As FileService::read, of the decompressed text.
  std::size_t read(std::span<std::uint8_t> into);
  // As FileService::peek: as far ahead as asked, up to the look-ahead the
  // text file input uses. A failure met on the way stops the look there;
  // the read that reaches it raises it.
  std::size_t peek(std::span<std::uint8_t> into);

 private:
  struct Inflater;
  // Decompresses more onto the end of what is held; false when no more
  // will come (the text has ended, or a failure is waiting).
  bool inflate_more();

  FileService& files_;
  int handle_;
  std::unique_ptr<Inflater> inflater_;
  std::unique_ptr<std::uint8_t[]> in_;
  std::unique_ptr<std::uint8_t[]> out_;
  std::size_t out_pos_ = 0;
  std::size_t out_fill_ = 0;
  bool ended_ = false;
  std::optional<ErrorNumber> failed_;
};

}  // namespace loramenu
