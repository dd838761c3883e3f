// An owning file descriptor: closed when its owner goes, whichever way out
// of a function that is, a raised failure included. Closing it never
// changes errno, so that the errno of the call that failed survives the
// clean-up on its way to an error number. Where a close must be checked (a
// file the program reads), close() says how it went.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace loramenu::host {

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  // Closes what it holds, errno kept, and holds fd from now on.
  void reset(int fd = -1) {
    if (fd_ >= 0) {
      const int saved = errno;
      ::close(fd_);
      errno = saved;
    }
    fd_ = fd;
  }
  // Closes it now: what close returned, with errno set by it.
  int close() {
    const int fd = release();
    return fd < 0 ? 0 : ::close(fd);
  }

 private:
  int fd_ = -1;
};

}  // namespace loramenu::host
