#include "commands/command_table.hpp"

#include <utility>

#include "commands/utf8_text.hpp"
#include "errors/location_codes.hpp"

namespace loramenu {

namespace {

// The end of every load: the exit slot unless the file filled it, the about
// slot, a "*" for every empty name, and the command file closed.
void finish_load(CommandTable& table, InputFiles& files, StepControl& steps, bool all_read) {
  if (!all_read) {
    steps.step(loc::load_exit_slot);
    table[exit_slot] = {"EXIT LORAMENU", "", "9"};
  }
  steps.step(loc::load_about_slot);
  table[about_slot] = {"ABOUT VANTOLA", "VANTOLA.DAT", "7"};
  steps.step(loc::load_fill_names);
  for (int i = 0; i < exit_slot; ++i)
    if (table[i].name.empty()) table[i].name = std::string("*");
  steps.step(loc::load_close);
  files.close_all_files();
}

}  // namespace

void finish_after_failed_load(CommandTable& table, InputFiles& files, StepControl& steps) {
  steps.step(loc::load_fallback);
  table[0] = {"FIX ERROR", std::move(table[0].argument), "9"};
  files.close_all_files();
  steps.resume();
  finish_load(table, files, steps, false);
}

void load_command_table(CommandTable& table, InputFiles& files, StepControl& steps) {
  steps.step(loc::load_install_fallback);
  steps.install_handler(FailureHandler::TableLoadFallback);
  bool all_read = false;
  try {
    steps.step(loc::load_open);
    files.open_for_reading(1, command_file_name);
    // Names written in UTF-8 are shown through the PC's cells. Arguments
    // stay byte for byte: they are command lines and host file names.
    const bool utf8 = files.settle_text_form(1, false).utf8;
    all_read = true;
    for (int i = 0; i < slot_count; ++i) {
      steps.step(loc::load_end_test);
      if (files.at_end_of_file(1)) {
        all_read = false;
        break;
      }
      steps.step(loc::load_read_record);
      table[i].name = utf8 ? convert_utf8_text(files.read_field(1)) : files.read_field(1);
      table[i].argument = files.read_field(1);
      table[i].kind = files.read_field(1);
    }
  } catch (const Failure& failure) {
    steps.take_failure(failure);
    finish_after_failed_load(table, files, steps);
    return;
  }
  finish_load(table, files, steps, all_read);
}

}  // namespace loramenu
