#include "host/real_file_service.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "commands/utf8_text.hpp"
#include "errors/jumps.hpp"

namespace loramenu::host {

namespace {

// Regular files are read this much at a time, whatever the file input asks
// for: a long file costs few system calls.
constexpr std::size_t block_size = 64 * 1024;
// The block holds a little more, so that the look ahead that decides
// whether a text is UTF-8 sees the character that ends its sample whole.
constexpr std::size_t block_room = std::max(block_size, utf8_look_ahead);

// How long a wait for a device or FIFO sleeps between two looks at whether
// the program is to end.
constexpr int wait_slice_ms = 20;

Descriptor open_beneath(int root_fd, const char* path, int flags) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  // The kernel refuses any step, through a link or otherwise, that would
  // leave the start directory, and links into /proc that are not paths.
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return Descriptor(static_cast<int>(syscall(SYS_openat2, root_fd, path, &how, sizeof how)));
}

// A component opening that may not be a link. Holds nothing, with errno
// set, when it fails.
Descriptor open_no_links(int root_fd, const std::string& relative, int flags) {
  if (relative.empty()) return Descriptor(openat(root_fd, ".", flags | O_CLOEXEC));
  Descriptor directory;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = relative.find('/', start);
    const std::string name = relative.substr(start, slash - start);
    const bool last = slash == std::string::npos;
    Descriptor next(openat(directory ? directory.get() : root_fd, name.c_str(),
                           (last ? flags : O_RDONLY | O_DIRECTORY) | O_NOFOLLOW | O_CLOEXEC));
    if (!next || last) return next;
    directory = std::move(next);
    start = slash + 1;
  }
}

bool is_link(DIR* directory, const dirent& entry) {
  if (entry.d_type == DT_LNK) return true;
  if (entry.d_type != DT_UNKNOWN) return false;
  struct stat st {};
  return fstatat(dirfd(directory), entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISLNK(st.st_mode);
}

// A writer that holds a lock on the file is in the middle of changing it:
// the sharing violation of a DOS network, here.
bool locked_by_another(int fd) {
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK) return true;
  if (flock(fd, LOCK_SH | LOCK_NB) != 0) return errno == EWOULDBLOCK;
  flock(fd, LOCK_UN);
  return false;
}

// Errors that stand for the hardware, on every call: what a DOS critical
// error would have reported, with no question asked and nothing retried.
std::optional<ErrorNumber> critical_error_number(int error) {
  switch (error) {
    case ENOMEDIUM: return err::disk_not_ready;      // drive not ready
    case EMEDIUMTYPE: return err::disk_media_error;  // media type not recognised
    case ENXIO:
    case ENODEV: return err::device_unavailable;  // unit not recognised
    case EROFS: return err::permission_denied;    // write-protected
    case EIO: return err::device_io_error;
    default: return std::nullopt;
  }
}

}  // namespace

ErrorNumber open_error_number(int error, bool last) {
  switch (error) {
    case ENOENT:
      return last ? err::file_not_found : err::path_not_found;  // file not found / path not found
    case ENOTDIR: return err::path_not_found;
    // Access denied. Links that lead out, or in circles, are refused the same way.
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP:
    case EXDEV: return err::path_file_access_error;
    // Sharing or lock violation.
    case EAGAIN:
    case EBUSY:
    case ETXTBSY: return err::permission_denied;
    // No free handle.
    case EMFILE:
    case ENFILE: return err::file_not_found;
    case ENOMEM: return err::out_of_memory;
    default: return critical_error_number(error).value_or(err::device_io_error);
  }
}

ErrorNumber read_error_number(int error, bool char_device) {
  if (const auto critical = critical_error_number(error)) return *critical;
  if (char_device) return err::device_io_error;
  switch (error) {
    case EACCES:
    case EPERM:
    case EISDIR: return err::path_file_access_error;
    case EAGAIN:
    case EBUSY:
    case ETXTBSY: return err::permission_denied;
    case ENOMEM: return err::out_of_memory;
    default: return err::device_io_error;
  }
}

RealFileService::RealFileService(std::string root, LinkPolicy links)
    : root_(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)), links_(links) {}

LinkPolicy RealFileService::link_policy() const {
  if (links_ == LinkPolicy::FollowInside && !confinement_known_ && root_) {
    if (open_beneath(root_.get(), ".", O_PATH))
      confinement_known_ = true;
    else
      links_ = LinkPolicy::Never;
  }
  return links_;
}

RealFileService::~RealFileService() {
  // The descriptors close with their handles.
  for (const auto& [fd, handle] : handles_)
    if (handle.terminal) tcsetattr(fd, TCSANOW, &handle.saved);
}

Descriptor RealFileService::open_inside(const std::string& relative, int flags) const {
  if (links_ == LinkPolicy::FollowInside) {
    Descriptor fd = open_beneath(root_.get(), relative.empty() ? "." : relative.c_str(), flags);
    // Without the kernel's confined lookup (older kernels, some sandboxes)
    // a link's target cannot be checked safely, so links are not followed.
    // The first lookup that fails as if the kernel had none tells; no
    // probe is spent where every lookup works.
    const int error = errno;
    if (fd || confinement_known_ ||
        (error != ENOSYS && error != EPERM && error != E2BIG && error != EINVAL))
      return fd;
    if (link_policy() == LinkPolicy::FollowInside) {
      errno = error;
      return fd;
    }
  }
  return open_no_links(root_.get(), relative, flags);
}

std::vector<std::string> RealFileService::list_directory(const std::string& directory) {
  if (!root_) raise_failure(err::path_not_found);
  Descriptor fd = open_inside(directory, O_RDONLY | O_DIRECTORY);
  if (!fd) raise_failure(open_error_number(errno, false));
  DIR* listing = fdopendir(fd.get());
  if (listing == nullptr) raise_failure(open_error_number(errno, false));
  fd.release();  // the listing has it now
  std::vector<std::string> names;
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(listing);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Links that may not be followed are not there at all.
    if (links_ == LinkPolicy::Never && is_link(listing, *entry)) continue;
    names.emplace_back(name);
  }
  closedir(listing);
  if (error != 0) raise_failure(open_error_number(error, false));
  return names;
}

// Non-blocking, so that a FIFO without a writer cannot hold the open up;
// the descriptor's own type is asked afterwards, so nothing can be swapped
// in between.
constexpr int open_flags = O_RDONLY | O_NONBLOCK | O_NOCTTY;

OpenedFile RealFileService::open(const std::string& path) {
  if (!root_) raise_failure(err::path_not_found);
  Descriptor fd = open_inside(path, open_flags);
  if (!fd) raise_failure(open_error_number(errno, true));
  return adopt(std::move(fd));
}

std::optional<OpenedFile> RealFileService::open_if_there(const std::string& path) {
  if (!root_ || links_ == LinkPolicy::Never) return std::nullopt;
  Descriptor fd = open_inside(path, open_flags);
  if (!fd) {
    const int error = errno;
    // Not there, or a link the listing would not show once the first
    // lookup has found that links cannot be followed: the listing decides.
    if (error == ENOENT || error == ENOTDIR || links_ == LinkPolicy::Never) return std::nullopt;
    raise_failure(open_error_number(error, true));
  }
  return adopt(std::move(fd));
}

// Every refusal below closes the descriptor on the way out.
OpenedFile RealFileService::adopt(Descriptor descriptor) {
  Handle handle;
  handle.descriptor = std::move(descriptor);
  const int fd = handle.descriptor.get();
  struct stat st {};
  if (fstat(fd, &st) != 0) raise_failure(open_error_number(errno, true));
  if (S_ISDIR(st.st_mode)) raise_failure(err::path_file_access_error);

  const bool char_device = S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode);
  handle.char_device = char_device;
  if (S_ISREG(st.st_mode) && locked_by_another(fd)) raise_failure(err::permission_denied);
  if (S_ISCHR(st.st_mode) && isatty(fd)) {
    // A terminal is read raw, byte by byte, and gets its settings back at close.
    if (tcgetattr(fd, &handle.saved) != 0) raise_failure(err::device_io_error);
    termios raw = handle.saved;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &raw) != 0) raise_failure(err::device_io_error);
    handle.terminal = true;
  }
  try {
    // Not cleared: only the pages that reads fill are ever touched, so a
    // short file costs a page of memory, not the whole block.
    if (S_ISREG(st.st_mode))
      handle.block = spare_block_ ? std::move(spare_block_)
                                  : std::make_unique_for_overwrite<std::uint8_t[]>(block_room);
    handles_[fd] = std::move(handle);
  } catch (const std::bad_alloc&) {
    if (handle.terminal) tcsetattr(fd, TCSANOW, &handle.saved);
    raise_failure(err::out_of_memory);
  }
  return {fd, char_device};
}

void RealFileService::wait_readable(int fd) {
  if (hooks_.before_wait) hooks_.before_wait();
  for (;;) {
    pollfd poll_fd{fd, POLLIN, 0};
    const int ready = ::poll(&poll_fd, 1, wait_slice_ms);
    if (ready > 0) return;
    if (ready < 0 && errno != EINTR) raise_failure(read_error_number(errno, true));
    if (hooks_.each_read) hooks_.each_read();
  }
}

std::size_t RealFileService::read_system(int fd, std::span<std::uint8_t> into, bool char_device) {
  for (;;) {
    const ssize_t n = ::read(fd, into.data(), into.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    // A device, or a FIFO whose writer is there but silent: wait for data
    // as a device read does, without spinning. A FIFO without any writer
    // reads as its end.
    if (errno == EAGAIN && char_device) {
      wait_readable(fd);
      continue;
    }
    raise_failure(read_error_number(errno, char_device));
  }
}

RealFileService::Handle& RealFileService::handle_of(int handle) {
  const auto it = handles_.find(handle);
  if (it == handles_.end()) raise_failure(err::device_io_error);
  return it->second;
}

std::size_t RealFileService::read(int handle, std::span<std::uint8_t> into) {
  if (hooks_.each_read) hooks_.each_read();
  Handle& file = handle_of(handle);
  if (!file.block) return read_system(handle, into, file.char_device);
  if (file.block_pos == file.block_fill) {
    // A failure that a look ahead met is this read's, now that it is here.
    if (file.failed) raise_failure(*file.failed);
    file.block_pos = 0;
    file.block_fill =
        file.ended ? 0 : read_system(handle, std::span(file.block.get(), block_size), false);
  }
  const std::size_t n = std::min(into.size(), file.block_fill - file.block_pos);
  std::memcpy(into.data(), file.block.get() + file.block_pos, n);
  file.block_pos += n;
  return n;
}

std::size_t RealFileService::peek(int handle, std::span<std::uint8_t> into) {
  if (hooks_.each_read) hooks_.each_read();
  Handle& file = handle_of(handle);
  if (!file.block) return 0;
  const std::size_t want = std::min(into.size(), block_room);
  if (file.block_fill - file.block_pos < want && file.block_pos > 0) {
    // What is left moves to the front, so that the block can take the rest.
    std::memmove(file.block.get(), file.block.get() + file.block_pos,
                 file.block_fill - file.block_pos);
    file.block_fill -= file.block_pos;
    file.block_pos = 0;
  }
  // A read may give less than asked without the file having ended. One
  // that fails ends the look where it failed: the failure belongs to the
  // read that reaches those bytes, not to whoever looked.
  while (file.block_fill < want && !file.ended && !file.failed) {
    try {
      const std::size_t n = read_system(
          handle, std::span(file.block.get() + file.block_fill, block_room - file.block_fill),
          false);
      file.block_fill += n;
      file.ended = n == 0;
    } catch (const Failure& failure) {
      file.failed = failure.number;
    }
  }
  const std::size_t n = std::min(want, file.block_fill - file.block_pos);
  std::memcpy(into.data(), file.block.get() + file.block_pos, n);
  return n;
}

void RealFileService::close(int handle) {
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return;
  // Released whatever happens next.
  Handle file = std::move(it->second);
  handles_.erase(it);
  // Kept for the next file: the heap does not shrink and grow again for it.
  if (file.block && !spare_block_) spare_block_ = std::move(file.block);
  int restore_error = 0;
  if (file.terminal && tcsetattr(handle, TCSANOW, &file.saved) != 0) restore_error = errno;
  // Linux has closed the descriptor even when close reports EINTR.
  if (file.descriptor.close() != 0 && errno != EINTR)
    raise_failure(read_error_number(errno, file.char_device));
  if (restore_error != 0) raise_failure(read_error_number(restore_error, true));
}

}  // namespace loramenu::host
