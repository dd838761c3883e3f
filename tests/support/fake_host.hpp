// The whole program on a fake host: a terminal that keeps every byte (and a
// virtual terminal showing them), a system that records what it was asked
// to run, in-memory files, and a keyboard fed from a script, one action
// each time the program would wait. When the script runs out the run stops.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/keyboard.hpp"
#include "console/terminal_output.hpp"
#include "control/program.hpp"
#include "control/restart_loop.hpp"
#include "support/fake_file_service.hpp"
#include "support/virtual_terminal.hpp"

namespace loramenu::testing {

class FakeTerminal final : public TerminalOutput {
 public:
  bool attached() const override { return attached_; }
  void write(std::string_view bytes) override;
  TerminalSize size() const override { return size_; }
  unsigned resize_count() const override { return resizes_; }

  void resize(int cols, int rows);

  bool attached_ = true;
  std::string bytes;
  VirtualTerminal shown;
  TerminalSize size_{80, 25};
  unsigned resizes_ = 0;
};

class FakeSystem final : public System, public ProcessStart, public JobControl {
 public:
  void standard_output(std::string_view bytes) override { out += bytes; }
  bool standard_streams_are_console() const override { return console; }
  std::vector<std::string> environment() const override { return env; }
  void pause() override { ++pauses; }
  StartResult run_program(const std::vector<std::string>& argv) override;
  int termination_signal() const override { return signal; }
  void handle_pending_signals() override {}

  std::string out;
  bool console = false;
  std::vector<std::string> env;
  int pauses = 0;
  int signal = 0;
  std::vector<std::vector<std::string>> runs;
  StartResult result = StartResult::Ran;
  std::function<void()> while_running;  // e.g. rewrite the command file
};

// Counts the beeps of a console's screen on their way to the console, which
// rings the bell at most once a frame.
class BeepCount final : public BeepListener {
 public:
  explicit BeepCount(Console& console) : console_(console) {
    console.screen().set_beep_listener(this);
  }
  ~BeepCount() override { console_.screen().set_beep_listener(&console_); }
  BeepCount(const BeepCount&) = delete;
  BeepCount& operator=(const BeepCount&) = delete;
  void beep() override {
    ++count;
    console_.beep();
  }
  int count = 0;

 private:
  Console& console_;
};

// Thrown when the program waits and the script has nothing more.
struct ScriptEnded {};

class FakeHost {
 public:
  FakeHost();
  Host host() { return Host{terminal, keyboard, files, system, system, system}; }

  // Script actions, run one per wait of the program.
  FakeHost& then(std::function<void()> action);
  FakeHost& press(const KeyText& key);      // one key from the terminal
  FakeHost& type(const std::string& keys);  // several keys typed ahead at once
  FakeHost& up();
  FakeHost& down();
  FakeHost& enter() { return press(character_key('\r')); }

  void command_file(const std::string& contents) { files.add_file("C:\\LORAMENU.CMD", contents); }

  FakeTerminal terminal;
  Keyboard keyboard;
  FakeFileService files;
  FakeSystem system;
  std::deque<std::function<void()>> script;
  int waits = 0;
};

// A program run on a fake host until it ends or its script runs out.
struct Run {
  std::optional<ProgramEnd> end;  // empty: still running when the script ran out
};
Run run_program(Program& program);

// The text of screen rows as the model holds them, one line per row, with
// trailing spaces dropped.
std::string rows_text(const TextScreen& screen, int first, int last);
// One letter per cell for its attribute: the foreground as 0-9a-f, the
// background as a letter A-H (black to grey), then '*' when it blinks, all
// written as "fB" pairs.
std::string rows_colours(const TextScreen& screen, int row, int first_col, int last_col);

// The menu slot whose name starts bright white on red (the first of them
// when a panel left another bright), -1 for none.
int highlighted_slot(const TextScreen& screen);

}  // namespace loramenu::testing
