/*
 * Turns the arguments into a CommandLine and answers the requests that end without a menu.
 * parse_command_line walks the arguments once, hands options to the long or short reader, and
 * stops at the first that answers or is wrong. answer_command_line then sends help and version
 * text to `out` through write_answer, and usage errors and the refused -c to `err`. No state is
 * kept between calls: the CommandLine carries the request, the message and the folder.
 */
#include "control/command_line.hpp"

#include <cerrno>
#include <cstring>
#include <utility>

#include "control/visible_bytes.hpp"

namespace loramenu {

namespace {

constexpr std::string_view usage = "Usage: loramenu [--check] [DIR] | --help | --version\n";

constexpr std::string_view help_body =
    "Shows the menu of the programs and documents named in LORAMENU.CMD in DIR,\n"
    "or else in the current directory: Up and Down move the highlight, RETURN\n"
    "acts on it. The command file's names are looked up in that directory, as\n"
    "drive C:, and its commands run there.\n"
    "\n"
    "Options:\n"
    "      --check    report on the command file as the menu reads it, without\n"
    "                 starting the menu; exit 1 when an entry will fail\n"
    "  -h, --help     print this help and exit\n"
    "  -V, --version  print the version and exit\n"
    "\n"
    "The command file, the keys and the error numbers: man loramenu\n";

constexpr std::string_view version = "loramenu " LORAMENU_VERSION "\n";

constexpr std::string_view not_a_shell =
    "loramenu is a menu, not a command shell: -c is not accepted";

CommandLine answering(StartRequest request) {
  CommandLine line;
  line.request = request;
  return line;
}

CommandLine usage_error(std::string problem) {
  CommandLine line = answering(StartRequest::UsageError);
  line.problem = std::move(problem);
  return line;
}

// The request of a long option, or a usage error.
CommandLine read_long_option(std::string_view arg, bool utf8) {
  // Without a '=', find gives npos and substr takes the whole argument. "--help=x" gives the name
  // "--help"; the sizes 6 and 8 differ, so it is valued, as "--help=" is too.
  const std::string_view name = arg.substr(0, arg.find('='));
  const bool valued = name.size() != arg.size();
  StartRequest request;
  if (name == "--check")
    request = StartRequest::CheckCommandFile;
  else if (name == "--help")
    request = StartRequest::ShowHelp;
  else if (name == "--version")
    request = StartRequest::ShowVersion;
  else
    return usage_error("unknown option '" + visible_bytes(arg, utf8) + "'");
  if (valued) return usage_error("option '" + visible_bytes(name, utf8) + "' takes no value");
  return answering(request);
}

// Every short option answers at once, so in a group ("-hV") the first
// letter decides.
CommandLine read_short_options(std::string_view arg, bool utf8) {
  // Needs at least two characters, which the caller's size test ensures; a lone "-" never gets
  // here.
  switch (arg[1]) {
    case 'h': return answering(StartRequest::ShowHelp);
    case 'V': return answering(StartRequest::ShowVersion);
    case 'c': {
      CommandLine line = answering(StartRequest::CommandRefused);
      line.problem = not_a_shell;
      return line;
    }
    default: return usage_error("unknown option '-" + visible_bytes(arg.substr(1, 1), utf8) + "'");
  }
}

// Writes the whole text and makes sure it left the process.
bool write_all(std::FILE* stream, std::string_view text) {
  // The flush is part of the test because fwrite may only fill the stream's buffer: a full disk
  // can show up first when the buffer is written out.
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const argv[], bool utf8) {
  bool options_ended = false;
  // Gathers the folder and a --check in either order, so "--check DIR" and "DIR --check" give the
  // same result. A later --help still returns its own CommandLine and drops what was gathered
  // here.
  CommandLine menu;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!options_ended && arg == "--") {
      options_ended = true;
      continue;
    }
    // A lone "-" and an empty argument count as folder names, and so does "-h" once "--" has been
    // passed.
    const bool option = !options_ended && arg.size() > 1 && arg[0] == '-';
    if (!option) {
      // Tests whether a folder was given, not whether its name is empty: after "" a second name is
      // still refused.
      if (menu.directory)
        return usage_error("unexpected argument '" + visible_bytes(arg, utf8) + "'");
      menu.directory = std::string(arg);
      continue;
    }
    const CommandLine line =
        arg.starts_with("--") ? read_long_option(arg, utf8) : read_short_options(arg, utf8);
    // The check is a way of starting, not an answer: the folder may follow.
    if (line.request == StartRequest::CheckCommandFile)
      menu.request = line.request;
    else if (line.request != StartRequest::RunMenu)
      return line;
  }
  return menu;
}

std::string_view usage_line() { return usage; }

std::string help_text() { return std::string(usage) + std::string(help_body); }

int answer_command_line(const CommandLine& line, std::FILE* out, std::FILE* err) {
  std::string answer;
  switch (line.request) {
    case StartRequest::RunMenu:
    case StartRequest::CheckCommandFile: return 0;
    case StartRequest::ShowHelp: answer = help_text(); break;
    case StartRequest::ShowVersion: answer = version; break;
    case StartRequest::UsageError:
      write_all(err, "loramenu: " + line.problem + "\n" + std::string(usage));
      return 2;
    case StartRequest::CommandRefused:
      // Said whole, as the one line a caller such as ssh shows.
      write_all(err, line.problem + "\n");
      return 2;
  }
  return write_answer(answer, out, err);
}

int write_answer(std::string_view answer, std::FILE* out, std::FILE* err) {
  // Cleared first so that an errno left by an earlier call is not reported as the reason; a
  // missing `out` is reported as a bad descriptor.
  errno = out != nullptr ? 0 : EBADF;
  if (out != nullptr && write_all(out, answer)) return 0;
  // Taken before the message is written, since that write may change errno.
  const int error = errno;
  write_all(err, std::string("loramenu: cannot write to standard output: ") +
                     (error != 0 ? std::strerror(error) : "write error") + "\n");
  return 1;
}

}  // namespace loramenu
