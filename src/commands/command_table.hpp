// The eight menu slots and how they are loaded from the command file
// LORAMENU.CMD: up to eight records of name, argument and kind, then the
// fixed exit and about entries, the "*" fill and the "FIX ERROR" fallback.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "commands/input_files.hpp"
#include "errors/steps.hpp"

namespace loramenu {

struct CommandEntry {
  std::string name;
  std::string argument;
  std::string kind;
  friend bool operator==(const CommandEntry&, const CommandEntry&) = default;
};

constexpr int slot_count = 8;
constexpr int exit_slot = 6;
constexpr int about_slot = 7;

using CommandTable = std::array<CommandEntry, slot_count>;

// The name the command file is opened by, in the start directory.
inline constexpr std::string_view command_file_name = "LORAMENU.CMD";

// Kinds 1 and 4 run their argument as a command line, 2 and 3 page through
// it as a document; any other kind shows a notice.
constexpr bool is_command_kind(std::string_view kind) { return kind == "1" || kind == "4"; }
constexpr bool is_document_kind(std::string_view kind) { return kind == "2" || kind == "3"; }

// Reads LORAMENU.CMD into the table. Every failure in opening or reading is
// absorbed by the table-load fallback; none leaves this function.
void load_command_table(CommandTable& table, InputFiles& files, StepControl& steps);

// The fallback's work from its first step on: the "FIX ERROR" slot, files
// closed, and the rest of the load. Also run when a failure reaches the
// fallback after the load has returned.
void finish_after_failed_load(CommandTable& table, InputFiles& files, StepControl& steps);

}  // namespace loramenu
