// Files as the program's file input sees them: complete DOS paths opened
// for reading, read in blocks and closed. The real service maps the paths
// onto the start directory (real_file_service); a refusal raises the error
// number that the system's answer stands for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace loramenu::host {

struct OpenedFile {
  int handle = -1;
  bool char_device = false;
};

// What the program is asked while it reads. each_read runs at the start of
// every read call, however much data has come before, and may throw to end
// the program: a request to end it must not wait for a device that never
// stops sending. before_wait runs when a read is about to wait for a device
// or FIFO, so that the screen is shown before a silent writer holds it up.
struct ReadHooks {
  std::function<void()> each_read;
  std::function<void()> before_wait;
};

class FileService {
 public:
  virtual ~FileService() = default;
  // The drive letter that names the start directory.
  virtual char current_drive() const = 0;
  // The current directory of a drive as the system reports it, without
  // leading or trailing backslash ("" for the root); nothing when the drive
  // has none.
  virtual std::optional<std::string> current_directory(char drive) const = 0;
  // dos_path is complete: drive, colon, backslash, upper-case components.
  virtual OpenedFile open(std::string_view dos_path) = 0;
  // Up to size bytes; 0 at the end of the data.
  virtual std::size_t read(int handle, std::uint8_t* into, std::size_t size) = 0;
  virtual void close(int handle) = 0;
  // A service whose reads never wait may ignore the hooks.
  virtual void set_read_hooks(ReadHooks hooks) { static_cast<void>(hooks); }
};

}  // namespace loramenu::host
