// The command line: what the arguments ask for, and the answers that need
// no screen (the help, the version, a usage error). Starting the menu is
// main.cpp's wiring; nothing here touches the terminal.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace loramenu {

enum class StartRequest {
  RunMenu,
  CheckCommandFile,
  ShowHelp,
  ShowVersion,
  UsageError,
  // -c, as a login shell is given a command to run (ssh host cmd, scp, a
  // pager's shell escape): refused, saying why.
  CommandRefused,
};

struct CommandLine {
  StartRequest request = StartRequest::RunMenu;
  // For a usage error or a refused command, what is wrong, in the words of
  // the message; what it echoes of the arguments escaped as \xNN.
  std::string problem;
  // The folder to start in, as given; nothing: the current one.
  std::optional<std::string> directory;
};

// Options are read left to right as Unix tools read them: the first one
// that answers or is wrong decides, "--" ends the options, and short ones
// may be given together ("-hV"). One argument that is not an option names
// the folder to start in; a second one is refused. "--check" reports on the
// folder's command file instead of starting the menu. utf8: the messages
// go to a UTF-8 terminal, so UTF-8 characters of an argument may show as
// they are.
CommandLine parse_command_line(int argc, const char* const argv[], bool utf8);

std::string_view usage_line();
std::string help_text();

// Answers a request other than RunMenu and CheckCommandFile and returns the
// exit status: 0 once answered, 2 for a usage error or a refused command, 1 when the answer could
// not be written (a full disk, a closed pipe), which is said on `err`.
int answer_command_line(const CommandLine& line, std::FILE* out, std::FILE* err);

// Writes an answer whole: 0 when it left the process, else 1, said on `err`.
// No `out` stands for a standard output that was closed.
int write_answer(std::string_view text, std::FILE* out, std::FILE* err);

}  // namespace loramenu
