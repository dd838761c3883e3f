// What every screen may use of the program around it: the program-wide
// state, the restart points a screen goes on at, and ProgramControl, the
// narrow interface to the program's spine (the step boundaries, the
// failure hand-over, the arrows turned off, and the keys that wait). A
// screen takes this and the parts it draws or reads with (the screen model,
// the files), never the whole program: the spine that implements it, and
// the restart loop that calls the screens, are in control/.
#pragma once

#include <optional>

#include "commands/command_table.hpp"
#include "console/key_text.hpp"
#include "console/line_entry.hpp"
#include "console/wake_news.hpp"
#include "errors/steps.hpp"

namespace loramenu {

// The program-wide state, created empty at start.
struct ProgramState {
  CommandTable table;
  FailureState failure;
  // Whether the viewer has been entered since the error panel last looked
  // (the panel redraws the footer only then).
  bool viewer_used = false;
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
  Break,           // none: the break ended a line entry, and ends the program
  InputEnded,      // none: redirected input ended where a key was wanted
};

class ProgramControl : public StepControl, public LineEntryKeys {
 public:
  // Continues the running step under another code, without a boundary.
  virtual void continue_step(LocationCode code) = 0;
  // The menu's step boundary, the one at which arrow trapping is on: an
  // arrow event ready there is delivered, and the slot its handler
  // highlights comes back, for the menu to hand to the restart loop in
  // place of the step it abandons.
  [[nodiscard]] virtual std::optional<int> menu_step(LocationCode code) = 0;
  // Both arrow events off, as every path that leaves the menu does.
  virtual void arrows_off() = 0;

  // The keys as the screens read them. Before the program sleeps for one,
  // what was drawn is shown; after it wakes, it sees to what woke it (a
  // signal may end it here).

  // The next waiting key, or the empty text when none waits; with
  // redirected input, the next byte, waited for unless an arrow press or a
  // wake-up comes first. Nothing at all once redirected input has ended:
  // the screen hands that on, and the program ends quietly.
  [[nodiscard]] virtual std::optional<KeyText> poll_key() = 0;
  // Exactly one key that yields a character; other keys are skipped.
  // Nothing once redirected input has ended, as for the poll.
  [[nodiscard]] virtual std::optional<KeyText> read_key() = 0;
  // Sleeps until a key, an arrow press, a break or a wake-up arrives.
  virtual Wake wait() = 0;
};

}  // namespace loramenu
