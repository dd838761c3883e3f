// The start directory as the host keeps it, behind the program's file
// service: its directories listed and its files opened, read and closed by
// host path, and nothing outside it reached. Symbolic links are followed
// only while they stay inside; which host name a DOS path means is decided
// by commands/dos_lens. The system's errno becomes an error number in the
// tables at the bottom, next to the calls that see it.
#pragma once

#include <termios.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/file_service.hpp"
#include "errors/error_numbers.hpp"
#include "host/descriptor.hpp"

namespace loramenu::host {

enum class LinkPolicy {
  FollowInside,  // a link is followed when its target lies in the start directory
  Never,         // links are invisible (also where the kernel cannot check targets)
};

class RealFileService final : public FileService {
 public:
  explicit RealFileService(std::string root, LinkPolicy links = LinkPolicy::FollowInside);
  ~RealFileService() override;
  RealFileService(const RealFileService&) = delete;
  RealFileService& operator=(const RealFileService&) = delete;

  // Whether links are followed: where the kernel cannot confine a lookup
  // to the start directory, they are not, whatever was asked.
  LinkPolicy link_policy() const;

  std::vector<std::string> list_directory(const std::string& directory) override;
  OpenedFile open(const std::string& path) override;
  // Where links are never followed the listing leaves them out, which an
  // open cannot know in advance: an open that meets one gives nothing.
  std::optional<OpenedFile> open_if_there(const std::string& path) override;
  std::size_t read(int handle, std::span<std::uint8_t> into) override;
  // A regular file looks ahead through its block: as far as a block holds.
  // A read failure met on the way ends the look; the read that reaches it
  // raises it.
  std::size_t peek(int handle, std::span<std::uint8_t> into) override;
  void close(int handle) override;
  // A device or FIFO read that must wait asks each_read every few
  // milliseconds meanwhile, so that a request to end the program is not
  // held up by a silent writer.
  void set_read_hooks(ReadHooks hooks) override { hooks_ = std::move(hooks); }

 private:
  struct Handle {
    Descriptor descriptor;
    bool char_device = false;
    bool terminal = false;
    termios saved{};  // a terminal's settings before raw mode
    // A regular file is read from the system a large block at a time and
    // handed out in the pieces asked for.
    std::unique_ptr<std::uint8_t[]> block;
    std::size_t block_fill = 0;
    std::size_t block_pos = 0;
    // The system has said the file ends after what the block holds.
    bool ended = false;
    // Or a look ahead has met a read that failed after what the block holds.
    std::optional<ErrorNumber> failed;
  };

  Handle& handle_of(int handle);

  Descriptor open_inside(const std::string& relative, int flags) const;
  OpenedFile adopt(Descriptor descriptor);
  std::size_t read_system(int fd, std::span<std::uint8_t> into, bool char_device);
  void wait_readable(int fd);

  Descriptor root_;
  // Learnt from the first lookups: the kernel's confined lookup works, or
  // links are never followed.
  mutable LinkPolicy links_;
  mutable bool confinement_known_ = false;
  std::map<int, Handle> handles_;
  std::unique_ptr<std::uint8_t[]> spare_block_;
  ReadHooks hooks_;
};

// How an errno from opening (or from looking up a directory on the way)
// becomes an error number. last: the failing component is the file itself.
ErrorNumber open_error_number(int error, bool last);

// How an errno from reading or closing becomes an error number.
ErrorNumber read_error_number(int error, bool char_device);

}  // namespace loramenu::host
