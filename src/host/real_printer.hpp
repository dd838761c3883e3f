// The real printer behind the echo: what LORAMENU_PRINTER names, a path
// (a file appended to, or a device) or "|command" (a pipe to the command,
// run by the shell), and without it the system's default print queue
// through CUPS's lp. A print command gets the job on its standard input
// and nothing else of ours: its output goes nowhere, it runs in a process
// group of its own so that the terminal's signals never reach it, and a
// job sent as the program ends goes on being printed after it. Writes never
// block the program: a printer that takes nothing for a while is waited for
// in the key reader's loop, where signals are still seen, and past the
// timeout it is "device timeout".
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/printer.hpp"

namespace loramenu::host {

// The printer a setting names.
struct PrinterTarget {
  enum class Kind { PrintQueue, Path, Command } kind = Kind::PrintQueue;
  std::string text;  // the path, or the command line
};
// setting: LORAMENU_PRINTER, unset or empty for the print queue. A relative
// path is taken from `from`.
PrinterTarget printer_target(const char* setting, const std::string& from);

// The error number of a write that failed with this errno, on a device that
// is or is not a line printer's (which says "no space" when out of paper).
ErrorNumber printer_write_error(int error, bool line_printer);

class RealPrinter final : public Printer {
 public:
  // wait_writable(fd, ms): waits until fd takes bytes, or ms pass, seeing to
  // what else comes meanwhile (a child's end among it); the write after it
  // tells what came of it. With fd -1 it waits for anything.
  using Wait = std::function<void(int fd, int timeout_ms)>;
  RealPrinter(PrinterTarget target, Wait wait_writable);
  ~RealPrinter() override;
  RealPrinter(const RealPrinter&) = delete;
  RealPrinter& operator=(const RealPrinter&) = delete;

  ErrorNumber open_job() override;
  ErrorNumber write(std::string_view bytes) override;
  ErrorNumber close_job(bool wait) override;
  ErrorNumber check() override;
  bool wants_carriage_return() const override { return device_; }
  void set_wait_hook(std::function<void()> hook) override { hook_ = std::move(hook); }

  // How long a printer may take no byte at all before it counts as not
  // there, and how long the close waits for a print command to take the job.
  void set_timeouts(std::chrono::milliseconds silent, std::chrono::milliseconds close) {
    silent_ = silent;
    close_wait_ = close;
  }

 private:
  ErrorNumber open_path(const std::string& path);
  ErrorNumber open_command(const std::vector<std::string>& argv, bool search_path);
  // How the print command ended, waited for up to `most`; 0 while it runs on.
  ErrorNumber command_end(std::chrono::milliseconds most);
  void reap_left();

  PrinterTarget target_;
  Wait wait_;
  std::function<void()> hook_;
  std::chrono::milliseconds silent_{20000};
  std::chrono::milliseconds close_wait_{10000};
  int fd_ = -1;
  bool device_ = false;
  bool line_printer_ = false;
  pid_t child_ = 0;
  // How the print command ended, when it did before its job was closed.
  std::optional<ErrorNumber> ended_;
  // Print commands still at work on jobs closed before, reaped when done.
  std::vector<pid_t> left_;
};

}  // namespace loramenu::host
