// The program's spine: it owns the program-wide state, the console and the
// file input, and implements what the screens may ask of it
// (ProgramControl): the step boundaries, the failure hand-over, the keys
// that wait, and the ways out that do not go through the exit screen (the
// break, the fatal report, a request to end, the end of redirected input).
// Which screen runs when is the restart loop's (restart_loop), where the
// event model is told as a whole; the screens themselves know only
// ProgramControl.
#pragma once

#include "actions/process_start.hpp"
#include "commands/file_service.hpp"
#include "commands/input_files.hpp"
#include "console/console.hpp"
#include "console/keyboard.hpp"
#include "console/printer.hpp"
#include "console/terminal_output.hpp"
#include "control/echo_control.hpp"
#include "control/job_control.hpp"
#include "control/system.hpp"
#include "menu/menu_state.hpp"
#include "state/program_state.hpp"

namespace loramenu {

struct Host {
  TerminalOutput& terminal;
  Keyboard& keyboard;
  FileService& files;
  System& system;
  ProcessStart& processes;
  JobControl& jobs;
  // The printer the screen's echo goes to; none, and the echo finds no
  // printer to be had.
  Printer* printer = nullptr;
};

class Program final : public ProgramControl {
 public:
  explicit Program(const Host& host);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // StepControl
  void step(LocationCode code) override;
  void install_handler(FailureHandler handler) override;
  void take_failure(const Failure& failure) override;
  void resume() override;

  // LineEntryKeys
  bool key_waiting() override;
  std::optional<KeyText> wait_key(CursorShape shape) override;

  // ProgramControl
  void continue_step(LocationCode code) override { current_step_ = code; }
  std::optional<int> menu_step(LocationCode code) override;
  void arrows_off() override;
  std::optional<KeyText> poll_key() override;
  std::optional<KeyText> read_key() override;
  Wake wait() override;

  // The step that is running, for failures that strike inside it.
  LocationCode current_step() const { return current_step_; }

  // Redirected input has ended where a poll or a one-key read wanted more:
  // how the program ends, quietly and without the exit screen.
  ProgramEnd end_of_input() const { return ProgramEnd{0, true}; }
  // The break acted on: "*Break*", the files closed and, at the console,
  // the key that lets the program go; how the program ends.
  ProgramEnd act_on_break();
  // Ends the program with the report of a failure that no handler may take.
  [[noreturn]] void fatal_report(ErrorNumber number, LocationCode location);
  // Every file closed on a way out of the program, and the printer's job
  // sent as it is; a refusal to close is dropped, since it must not turn
  // the way out into another.
  void close_files_on_way_out();

  Console& console() { return console_; }
  TextScreen& screen() { return console_.screen(); }
  InputFiles& files() { return files_; }
  Keyboard& keyboard() { return keyboard_; }
  ProcessStart& processes() { return processes_; }
  ProgramState& state() { return state_; }
  MenuState& menu() { return menu_; }
  EchoControl& echo() { return echo_; }

 private:
  // A request to end the program, or a stop, that a signal has made.
  void check_termination();
  // What every step boundary sees to, the menu's too, before its arrows:
  // the step's code, a request to end, the printer echo and the pause.
  void enter_step(LocationCode code);
  // The printer echo switched, and the pause, when their keys were pressed.
  void see_to_system_keys();
  // Any key at all from the terminal, also while input is redirected.
  KeyText any_key();
  // "Hit any key to return to system", when both standard streams are the
  // console, before a way out that does not use the exit screen.
  void wait_before_return();

  Console console_;
  Keyboard& keyboard_;
  System& system_;
  ProcessStart& processes_;
  JobControl& jobs_;
  InputFiles files_;
  ProgramState state_;
  MenuState menu_;
  EchoControl echo_;
  LocationCode current_step_ = 0;
};

}  // namespace loramenu
