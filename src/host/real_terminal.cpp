#include "host/real_terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>

namespace loramenu::host {

namespace {

// Kept outside the object so that a signal handler can reach them.
int saved_fd = -1;
termios saved_settings{};
bool settings_saved = false;
// Read by the crash handler: plain flags, which a handler may read
// whatever it interrupted.
volatile std::sig_atomic_t settings_changed = 0;
// The foreground is a command's: a way out must take it back first.
volatile std::sig_atomic_t foreground_away = 0;
// A command has run, and the modes it may have left are not reset yet.
volatile std::sig_atomic_t modes_owed = 0;

// Colours reset, the ASCII set chosen and shifted in (a way out may come in
// the middle of a 7-bit frame drawing lines from the DEC set, or while a
// command has the second set shifted in), the cursor shown with the
// terminal's own shape.
constexpr char restore_sequence[] = "\x1b[0m\x1b(B\x0f\x1b[0 q\x1b[?25h";

// What a command may leave set, put back: colours, character set, scroll
// region, origin, insert, cursor-key and keypad modes, mouse reporting,
// bracketed paste, the alternate screen; autowrap on as terminals start.
// The cursor is hidden by the repaint that goes out with it.
constexpr char reset_modes_sequence[] =
    "\x1b[0m\x1b(B\x0f\x1b[r\x1b[?6l\x1b[4l\x1b[?1l\x1b>"
    "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l\x1b[?2004l"
    "\x1b[?1049l\x1b[?7h";

void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      return;
    }
  }
}

// A terminal setting change from a background process group would stop us
// with SIGTTOU; the change is ours to make, so the signal is held off.
class TtouHeldOff {
 public:
  TtouHeldOff() {
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &block, &old_);
  }
  ~TtouHeldOff() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  TtouHeldOff(const TtouHeldOff&) = delete;
  TtouHeldOff& operator=(const TtouHeldOff&) = delete;

 private:
  sigset_t old_;
};

int apply_settings(int fd, const termios& settings) {
  int rc;
  do rc = tcsetattr(fd, TCSADRAIN, &settings);
  while (rc < 0 && errno == EINTR);
  return rc;
}

int set_settings(int fd, const termios& settings) {
  const TtouHeldOff held_off;
  return apply_settings(fd, settings);
}

void clear_nonblocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// A command may leave the terminal non-blocking on the descriptors it
// shares with us and the shell; the shell must get it back blocking.
void clear_nonblocking_everywhere(int fd) {
  clear_nonblocking(fd);
  for (int standard = STDIN_FILENO; standard <= STDERR_FILENO; ++standard)
    if (isatty(standard)) clear_nonblocking(standard);
}

// The controlling terminal, else the terminal on standard input or output:
// started with setsid the program has no controlling terminal, but it may
// still sit in one. -1 when there is no terminal at all.
int open_terminal(bool& controlling) {
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    controlling = true;
    return fd;
  }
  for (int standard : {STDIN_FILENO, STDOUT_FILENO}) {
    if (!isatty(standard)) continue;
    // A descriptor of our own for reading and writing both, whatever the
    // standard one was opened for; never made our controlling terminal.
    char name[PATH_MAX];
    if (ttyname_r(standard, name, sizeof name) == 0)
      fd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // A copy shares the shell's open file, which a program before us may
    // have left non-blocking; a terminal opened afresh cannot be.
    if (fd < 0 && (fd = fcntl(standard, F_DUPFD_CLOEXEC, STDERR_FILENO + 1)) >= 0)
      clear_nonblocking(fd);
    if (fd >= 0) {
      controlling = tcgetsid(fd) == getsid(0);
      return fd;
    }
  }
  return -1;
}

}  // namespace

const char* cannot_draw_on(const char* term, TerminalSize size) {
  const std::string_view type = term ? term : "";
  if (type == "dumb") return "TERM=dumb";
  if (type.empty() && (size.cols <= 0 || size.rows <= 0))
    return "TERM is not set, and the terminal reports no size";
  return nullptr;
}

RealTerminal::RealTerminal() {
  fd_.reset(open_terminal(controlling_));
  if (fd_ && tcgetattr(fd(), &saved_settings) == 0) {
    saved_fd = fd();
    settings_saved = true;
  }
}

RealTerminal::~RealTerminal() {
  give_back();
  // The crash path must not use it once it closes.
  saved_fd = -1;
}

void RealTerminal::write(std::string_view bytes) {
  if (!attached()) return;
  if (holding_) {
    held_ += bytes;
    return;
  }
  if (owed_.empty()) {
    write_all(fd(), bytes.data(), bytes.size());
    return;
  }
  owed_ += bytes;
  write_now(owed_);
  owed_.clear();
  modes_owed = 0;
}

void RealTerminal::write_now(std::string_view bytes) {
  write_all(fd(), bytes.data(), bytes.size());
}

TerminalSize RealTerminal::size() const {
  if (size_known_) return size_;
  winsize ws{};
  if (!fd_ || ioctl(fd(), TIOCGWINSZ, &ws) != 0) return {};
  size_ = {ws.ws_col, ws.ws_row};
  size_known_ = true;
  return size_;
}

void RealTerminal::take_over() {
  if (!fd_ || !settings_saved) return;
  termios raw = saved_settings;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Blocking already: opened so, or made so when it was opened or taken back.
  // Not held off: from the background, the kernel stops the program here
  // (SIGTTOU) until the shell brings it to the foreground, and then makes
  // the change.
  apply_settings(fd(), raw);
  settings_changed = 1;
  raw_ = true;
  // The cursor is hidden by the first frame itself, before its first cell:
  // the renderer hides it whenever it does not know it hidden.
}

void RealTerminal::give_back() {
  holding_ = false;
  if (!raw_) return;
  raw_ = false;
  if (!fd_) return;
  // Also after a hang-up: a hang-up sent by hand leaves the terminal there.
  write_now(owed_ + held_ + restore_sequence);
  owed_.clear();
  held_.clear();
  modes_owed = 0;
  clear_nonblocking_everywhere(fd());
  if (settings_saved) set_settings(fd(), saved_settings);
  settings_changed = 0;
}

void RealTerminal::hand_to_command() {
  holding_ = false;
  std::string bytes = std::move(held_);
  held_.clear();
  if (raw_) bytes += "\x1b[0m\x1b[?25h";
  if (attached() && !bytes.empty()) write_now(owed_ + bytes);
  owed_.clear();
  if (!raw_ || !fd_) return;
  raw_ = false;
  clear_nonblocking_everywhere(fd());
  // The program has the foreground here: no stop to hold off.
  if (settings_saved) apply_settings(fd(), saved_settings);
}

void RealTerminal::take_back() {
  if (!fd_) return;
  clear_nonblocking_everywhere(fd());
  take_over();
  owed_ = reset_modes_sequence;
  modes_owed = 1;
  // A resize while the command had the terminal was the command's news.
  size_known_ = false;
}

void RealTerminal::give_back_from_command() {
  if (!fd_) return;
  write_all(fd(), restore_sequence, sizeof restore_sequence - 1);
  clear_nonblocking_everywhere(fd());
  if (settings_saved) set_settings(fd(), saved_settings);
  settings_changed = 0;
}

void RealTerminal::give_foreground(pid_t group) {
  if (!fd_ || !controlling_) return;
  const TtouHeldOff held_off;
  // Marked before the command has it, so that a crash in between still
  // takes it back.
  if (group != getpgrp()) foreground_away = 1;
  while (tcsetpgrp(fd(), group) != 0 && errno == EINTR) {
  }
  if (group == getpgrp()) foreground_away = 0;
}

LORAMENU_CRASH_PATH void RealTerminal::emergency_restore() {
  if (saved_fd < 0) return;
  // Straight to the kernel, past any wrapper a sanitizer puts around these
  // calls; tcsetattr is a plain system call already. SIGTTOU stays held
  // off: the program dies with this signal anyway, and a terminal change
  // from the background would stop it instead.
  const unsigned long ttou = 1ul << (SIGTTOU - 1);
  syscall(SYS_rt_sigprocmask, SIG_BLOCK, &ttou, nullptr, sizeof ttou);
  if (foreground_away != 0) {
    const pid_t own = static_cast<pid_t>(syscall(SYS_getpgid, 0));
    syscall(SYS_ioctl, saved_fd, TIOCSPGRP, &own);
  }
  if (settings_changed == 0) return;
  if (modes_owed != 0)
    syscall(SYS_write, saved_fd, reset_modes_sequence, sizeof reset_modes_sequence - 1);
  syscall(SYS_write, saved_fd, restore_sequence, sizeof restore_sequence - 1);
  tcsetattr(saved_fd, TCSANOW, &saved_settings);
}

}  // namespace loramenu::host
