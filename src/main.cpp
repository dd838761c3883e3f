// Wires the real host into the program and gives the terminal back on the
// way out, however the program ends.
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "console/keyboard.hpp"
#include "control/program.hpp"
#include "host/key_reader.hpp"
#include "host/real_file_service.hpp"
#include "host/real_system.hpp"
#include "host/real_terminal.hpp"
#include "host/signals.hpp"

int main() {
  using namespace loramenu;

  char cwd[PATH_MAX];
  const std::string start_directory = getcwd(cwd, sizeof cwd) ? cwd : ".";

  host::install_signal_handlers();
  host::RealTerminal terminal;
  Keyboard keyboard;
  const bool redirected = !isatty(STDIN_FILENO);
  keyboard.set_redirected(redirected);
  host::KeyReader reader(keyboard, terminal, redirected ? STDIN_FILENO : -1);
  host::RealSystem system(terminal, reader);
  host::RealFileService files(start_directory);

  terminal.take_over();
  reader.start();
  Program program(Host{terminal, keyboard, files, system});
  const ProgramEnd end = program.run();
  program.console.finish(end.cursor_at_console);
  reader.stop();
  terminal.give_back();

  if (end.signal != 0) {
    signal(end.signal, SIG_DFL);
    raise(end.signal);
  }
  return end.exit_code;
}
