#include "actions/command_runner.hpp"

#include "errors/location_codes.hpp"

namespace loramenu {

std::vector<std::string> interpreter_argv(const std::vector<std::string>& environment,
                                          const std::string& text) {
  constexpr std::string_view key = "COMSPEC=";
  std::string interpreter = "/bin/sh";
  for (const std::string& entry : environment) {
    if (entry.compare(0, key.size(), key) == 0) {
      interpreter = entry.substr(key.size());
      break;
    }
  }
  if (text.empty()) return {interpreter};
  // A text that begins like an option would be taken for one, and the
  // command would never run; after "--" it can only be the command.
  if (text[0] == '-' || text[0] == '+') return {interpreter, "-c", "--", text};
  return {interpreter, "-c", text};
}

void run_command_line(Console& console, ProcessStart& processes, const std::string& text) {
  if (text.size() > longest_command) raise_failure(err::illegal_function_call);
  const std::vector<std::string> argv = interpreter_argv(processes.environment(), text);
  // The command gets the screen as the program left it, with the cursor
  // shown where it is.
  console.set_cursor_shape(CursorShape::Underline);
  // That frame and the hand-over go out together.
  console.terminal().prepare_hand_over();
  console.present();
  const StartResult result = processes.run_program(argv);
  console.set_cursor_shape(CursorShape::Hidden);
  // Whatever the command left on the terminal is not what the model holds.
  console.invalidate();
  if (result == StartResult::NoMemory) raise_failure(err::out_of_memory);
  if (result == StartResult::Failed) raise_failure(err::illegal_function_call);
}

RestartPoint run_command_entry(StepControl& steps, Console& console, ProcessStart& processes,
                               const std::string& text) {
  TextScreen& s = console.screen();
  steps.step(loc::run_reset_window);
  s.reset_window();
  steps.step(loc::run_clear);
  s.clear_window();
  steps.step(loc::run_cursor);
  s.set_cursor(1, 1);
  steps.step(loc::run_command);
  run_command_line(console, processes, text);
  steps.step(loc::run_clear_after);
  s.set_colours(7, 0);
  s.clear_window();
  return RestartPoint::DisplayRestart;
}

}  // namespace loramenu
