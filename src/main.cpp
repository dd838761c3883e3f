// Wires the real host into the program and gives the terminal back on the
// way out, however the program ends.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/keyboard.hpp"
#include "control/command_file_check.hpp"
#include "control/command_line.hpp"
#include "control/program.hpp"
#include "control/restart_loop.hpp"
#include "host/key_reader.hpp"
#include "host/locale.hpp"
#include "host/real_check_host.hpp"
#include "host/real_file_service.hpp"
#include "host/real_printer.hpp"
#include "host/real_system.hpp"
#include "host/real_terminal.hpp"
#include "host/signals.hpp"
#include "host/start_directory.hpp"

int main(int argc, char** argv) {
  using namespace loramenu;

  // Asked once: with LOCPATH set, the answer costs loading the locale.
  const bool utf8 = host::locale_uses_utf8();
  const CommandLine command_line = parse_command_line(argc, argv, utf8);
  if (command_line.request != StartRequest::RunMenu &&
      command_line.request != StartRequest::CheckCommandFile)
    return answer_command_line(command_line, stdout, stderr);

  // A standard stream that is closed at start must not become the first
  // file the program opens. One look tells of all three.
  pollfd standard[3] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  ::poll(standard, 3, 0);
  // A check's report has nowhere to go then, however the stream is stood in for.
  const bool no_output = standard[STDOUT_FILENO].revents & POLLNVAL;
  for (const pollfd& p : standard)
    if (p.revents & POLLNVAL) ::open("/dev/null", O_RDWR);

  // A printer named by a relative path is where the user was, not in the
  // folder the menu runs in.
  std::string started_in;
  if (char* here = ::getcwd(nullptr, 0)) {
    started_in = here;
    std::free(here);
  }
  const host::StartDirectory start = host::enter_start_directory(command_line.directory, utf8);
  if (!start.problem.empty()) {
    std::fprintf(stderr, "loramenu: %s\n", start.problem.c_str());
    return 2;
  }

  if (command_line.request == StartRequest::CheckCommandFile) {
    // A report on standard output; the terminal is not touched.
    if (no_output) return write_answer("", nullptr, stderr);
    host::RealFileService files(start.path);
    const host::RealCheckHost check_host(start.path);
    const CheckReport report =
        check_command_file(files, check_host, {command_line.directory.value_or(""), utf8});
    const int written = write_answer(report.text, stdout, stderr);
    return written != 0 ? written : report.status;
  }

  const int signals = host::install_signal_handlers();
  host::RealTerminal terminal;
  if (!terminal.found())
    std::fputs("loramenu: no terminal to draw on; running without a screen\n", stderr);
  // Refused before the terminal is touched, so nothing needs putting back.
  if (const char* why =
          terminal.found() ? host::cannot_draw_on(std::getenv("TERM"), terminal.size()) : nullptr) {
    std::fprintf(stderr, "loramenu: a terminal with cursor movement is needed (%s)\n", why);
    return 1;
  }
  Keyboard keyboard;
  const bool redirected = !isatty(STDIN_FILENO);
  keyboard.keys.set_redirected(redirected);
  host::KeyReader reader(keyboard, terminal, redirected ? STDIN_FILENO : -1, signals);
  host::RealSystem system(terminal, reader);
  host::RealFileService files(start.path);

  host::RealPrinter printer(
      host::printer_target(std::getenv("LORAMENU_PRINTER"), started_in),
      [&reader](int fd, int timeout_ms) { reader.wait_writable(fd, timeout_ms); });

  terminal.take_over();
  reader.start();
  Program program(Host{terminal, keyboard, files, system, system, system, &printer});
  const GlyphEncoding glyphs = utf8 ? GlyphEncoding::Utf8 : GlyphEncoding::SevenBit;
  program.console().set_encoding(glyphs);
  program.echo().set_encoding(glyphs);
  program.console().set_colour_depth(
      host::colour_unwanted(std::getenv("TERM"), std::getenv("NO_COLOR")) ? ColourDepth::Monochrome
      : host::colorterm_has_rgb(std::getenv("COLORTERM"))                 ? ColourDepth::Rgb24
                                                                          : ColourDepth::Ansi16);
  program.console().set_erase_in_colour(
      host::terminal_erases_in_colour(std::getenv("TERM"), std::getenv("STY")));
  const ProgramEnd end = run_restart_loop(program);
  program.console().finish(end.cursor_at_console);
  reader.stop();
  terminal.give_back();

  if (end.signal != 0) host::end_by_signal(end.signal);
  return end.exit_code;
}
