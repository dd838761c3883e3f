// The command file checked without taking the terminal: LORAMENU.CMD read
// as the menu reads it (the same load, field reader and DOS lens), one line
// for each slot as the menu will show it and what RETURN will do there,
// then the problems found, each pointing at the record and field where it
// starts. The report is plain text; writing it out is main.cpp's.
#pragma once

#include <string>
#include <vector>

#include "commands/file_service.hpp"

namespace loramenu {

// What the check asks of the system beyond the start directory's files.
class CheckHost {
 public:
  virtual ~CheckHost() = default;
  // The environment the commands would get, entry by entry ("NAME=value").
  virtual std::vector<std::string> environment() const = 0;
  // Whether a file that can be run is there: the path is absolute, or
  // relative to the start directory, where the commands run.
  virtual bool can_run(const std::string& path) const = 0;
};

struct CheckOptions {
  // The start directory as the user named it, put in front of the command
  // file's name in the report; empty for the current directory.
  std::string directory;
  // Names are shown with the glyphs of the PC's character set in UTF-8;
  // otherwise in ASCII.
  bool utf8 = true;
};

struct CheckReport {
  std::string text;
  // 1 when an entry will fail or the file loads otherwise than it reads;
  // 0 when there are only warnings, or nothing.
  int status = 0;
};

CheckReport check_command_file(FileService& files, const CheckHost& host,
                               const CheckOptions& options);

}  // namespace loramenu
