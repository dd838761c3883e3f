// The program's spine: its program-wide state, the step boundaries, the
// failure hand-over, and the restart loop that runs the start sequence from
// one of its restart points and comes back to the menu. Every screen is a
// procedure over this one object; none returns to its caller by an
// ordinary return except to name the restart point that comes next.
#pragma once

#include <array>
#include <string>

#include "actions/process_start.hpp"
#include "commands/command_table.hpp"
#include "commands/file_service.hpp"
#include "commands/input_files.hpp"
#include "console/console.hpp"
#include "console/keyboard.hpp"
#include "console/line_entry.hpp"
#include "console/terminal_output.hpp"
#include "control/job_control.hpp"
#include "control/system.hpp"
#include "errors/jumps.hpp"
#include "errors/steps.hpp"
#include "menu/menu_state.hpp"

namespace loramenu {

struct Host {
  TerminalOutput& terminal;
  Keyboard& keyboard;
  FileService& files;
  System& system;
  ProcessStart& processes;
  JobControl& jobs;
};

enum class RestartPoint {
  // Each point runs the start sequence from its place to the menu: clear the
  // screen, install the error panel, reset the window, turn the arrows off,
  // draw the banner and footer, load the command table, draw the menu frame,
  // and enter the menu on slot 0.
  ProgramStart,    // the whole sequence
  FullRestart,     // the whole sequence, after a command could not be run
  DisplayRestart,  // from the window reset on: after a command or the viewer
  ReloadRestart,   // from the load on: after the error panel
  AfterLoad,       // the frame and the menu: a failure reached the load's fallback late
  MenuEntry,       // the menu alone: after the about panel or a notice
  SlotState,       // the menu with a slot highlighted, entered by an arrow event
};

struct Next {
  RestartPoint point;
  int slot = 0;
};

struct FailureState {
  FailureHandler handler = FailureHandler::None;
  bool handling = false;
  ErrorNumber error = 0;
  LocationCode location = 0;
};

class Program final : public StepControl, public LineEntryKeys {
 public:
  explicit Program(const Host& host);

  // Runs from program start to the end, and tells how it ended.
  ProgramEnd run();

  // StepControl
  void step(LocationCode code) override;
  void install_handler(FailureHandler handler) override;
  void take_failure(const Failure& failure) override;
  void resume() override;

  // LineEntryKeys
  bool key_waiting() override;
  KeyText wait_key(CursorShape shape) override;
  [[noreturn]] void act_on_break() override;

  // The step that is running, for failures that strike inside it.
  LocationCode current_step() const { return current_step_; }
  // Continues the running step under another code, without a boundary.
  void continue_step(LocationCode code) { current_step_ = code; }

  // Both arrow events off, as every path that leaves the menu does.
  void arrows_off();

  // "Hit any key to return to system", when both standard streams are the
  // console, before a way out that does not use the exit screen.
  void wait_before_return();
  // Every file closed on a way out of the program; a refusal to close is
  // dropped, since it must not turn the way out into another.
  void close_files_on_way_out();

  TextScreen& screen() { return console.screen(); }

  Console console;
  Keyboard& keyboard;
  System& system;
  ProcessStart& processes;
  JobControl& jobs;
  InputFiles files;
  CommandTable table;
  FailureState failure;
  std::string viewer_used;
  std::array<std::string, 4> error_lines;
  MenuState menu;

 private:
  Next run_from(Next next);
  void check_termination();
  Next hand_over(const Failure& failure);

  LocationCode current_step_ = 0;
};

// Prompts through the program's keyboard.
std::string prompt_line(Program& program, std::string_view prompt);

}  // namespace loramenu
