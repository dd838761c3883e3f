// Preloaded into the program by end-to-end tests: close() of a descriptor
// whose path ends with $LORAMENU_FAIL_CLOSE closes it as usual, then
// reports EIO, as a network or FUSE file system may. Each close made to
// fail adds a line to $LORAMENU_FAIL_CLOSE_LOG, so that a test knows the
// failure really happened.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

using CloseFunction = int (*)(int);

bool names_the_file(int fd, const char* suffix) {
  char link[40] = "/proc/self/fd/";
  char digits[12];
  int count = 0;
  for (unsigned value = static_cast<unsigned>(fd); count == 0 || value != 0; value /= 10)
    digits[count++] = static_cast<char>('0' + value % 10);
  std::size_t at = std::strlen(link);
  while (count > 0) link[at++] = digits[--count];
  link[at] = '\0';
  char target[4096];
  const ssize_t size = readlink(link, target, sizeof target - 1);
  if (size <= 0) return false;
  target[size] = '\0';
  const std::size_t length = std::strlen(suffix);
  return static_cast<std::size_t>(size) >= length &&
         std::strcmp(target + (static_cast<std::size_t>(size) - length), suffix) == 0;
}

}  // namespace

extern "C" int close(int fd) {
  static const auto real = reinterpret_cast<CloseFunction>(dlsym(RTLD_NEXT, "close"));
  const char* suffix = std::getenv("LORAMENU_FAIL_CLOSE");
  const bool fail = fd >= 0 && suffix != nullptr && *suffix != '\0' && names_the_file(fd, suffix);
  const int result = real(fd);
  if (!fail) return result;
  if (const char* log = std::getenv("LORAMENU_FAIL_CLOSE_LOG")) {
    const int out = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (out >= 0) {
      [[maybe_unused]] const ssize_t n = write(out, "EIO\n", 4);
      real(out);
    }
  }
  errno = EIO;
  return -1;
}
