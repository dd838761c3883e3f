// The files of the start directory as the host keeps them: the names in a
// directory, and a file opened, read and closed by its host path ("docs/
// ReadMe.doc", relative to the start directory; "" is the start directory
// itself). This is all that a real service and a fake must differ in: which
// host file a DOS path means is the lens's business (dos_lens), and the
// real service is host/real_file_service. A refusal raises the error number
// that the system's answer stands for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace loramenu {

struct OpenedFile {
  int handle = -1;
  // A character device or a FIFO: read a byte at a time, Ctrl-Z delivered.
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
  // The host names in a directory, in no particular order, "." and ".."
  // left out. A directory that is not there, or a file on the way to it,
  // raises "path not found".
  virtual std::vector<std::string> list_directory(const std::string& directory) = 0;
  // Opens a file for reading; a directory is refused as an access error.
  virtual OpenedFile open(const std::string& path) = 0;
  // Opens a file as open() does when an entry of exactly this path is
  // there, and gives nothing, refusing nothing, when there is none or when
  // the service cannot tell without listing its directory: the name
  // written exactly wins anyway, so its listing is not needed.
  virtual std::optional<OpenedFile> open_if_there(const std::string& path) {
    static_cast<void>(path);
    return std::nullopt;
  }
  // As many bytes as come, up to the size of `into`; 0 at the end of the data.
  virtual std::size_t read(int handle, std::span<std::uint8_t> into) = 0;
  // The bytes that the next reads will give, copied into `into` without
  // being taken: as many as fit, fewer only where the data ends or where a
  // read fails, which raises nothing here: the read that reaches that place
  // raises the failure. A device or FIFO gives none, since its bytes cannot
  // be had without taking them; so does a service that cannot look ahead,
  // whose texts are then all taken for code page 437.
  virtual std::size_t peek(int handle, std::span<std::uint8_t> into) {
    static_cast<void>(handle);
    static_cast<void>(into);
    return 0;
  }
  virtual void close(int handle) = 0;
  // A service whose reads never wait may ignore the hooks.
  virtual void set_read_hooks(ReadHooks hooks) { static_cast<void>(hooks); }
};

}  // namespace loramenu
