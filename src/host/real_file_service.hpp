// The start directory seen as drive C: through the DOS name rules. Each
// component of a DOS path is looked up among the host names of its
// directory by the DOS form of those names, so readme.doc, README.DOC and
// ReadMe.doc are all README.DOC. Nothing outside the start directory can
// be reached: ".." never gets here, and symbolic links are followed only
// while they stay inside. The system's errno becomes an error number in
// the tables at the bottom, next to the calls that see it.
#pragma once

#include <termios.h>

#include <functional>
#include <map>
#include <string>

#include "errors/failure.hpp"
#include "host/file_service.hpp"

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

  // A device or FIFO read waits for data; while it waits this is asked a
  // few times a second, and true abandons the read (so that a signal to
  // end the program is not held up by a silent writer).
  void set_wait_check(std::function<bool()> check) { wait_check_ = std::move(check); }

  LinkPolicy link_policy() const { return links_; }

  char current_drive() const override { return 'C'; }
  std::optional<std::string> current_directory(char drive) const override;
  OpenedFile open(std::string_view dos_path) override;
  std::size_t read(int handle, std::uint8_t* into, std::size_t size) override;
  void close(int handle) override;

 private:
  struct Handle {
    bool char_device = false;
    bool terminal = false;
    termios saved{};  // a terminal's settings before raw mode
  };

  int open_inside(const std::string& relative, int flags) const;
  std::string find_entry(const std::string& directory, std::string_view component, bool last) const;
  void wait_readable(int fd) const;

  int root_fd_ = -1;
  LinkPolicy links_;
  std::map<int, Handle> handles_;
  std::function<bool()> wait_check_;
};

// How an errno from opening (or from looking up a directory on the way)
// becomes an error number. last: the failing component is the file itself.
ErrorNumber open_error_number(int error, bool last);

// How an errno from reading or closing becomes an error number.
ErrorNumber read_error_number(int error, bool char_device);

}  // namespace loramenu::host
