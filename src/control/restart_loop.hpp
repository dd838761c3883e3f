// The restart loop: the one place that decides where control goes. It runs
// the start sequence from one restart point after another; each screen
// returns the point at which the program goes on, the menu returns how it
// was left, and a failure is handed to its handler here. The screens
// (title/, menu/, actions/) call no screen that follows them: they draw,
// read keys through the program's narrow interface (state/program_state)
// and return. The error panel borrows two drawing helpers, the footer
// (title/) and the panel fill (actions/panels), and nothing more.
//
// The event model, once:
//
// Steps. The program's flow is a sequence of numbered steps; a step's
// number is the location code a failure carries. Program::step marks one,
// and its start is a step boundary: signals are seen to there (a request to
// end, a stop), so are the pause key and the printer echo's switch and
// failures, arrow latches are collected and keys held behind a paced press
// go on.
//
// Latches and pacing. The key reader (host/key_reader) reads the terminal
// when the program waits or looks in at a boundary, decodes the bytes
// (console/key_decoder) and hands them to the arrow events
// (console/arrow_events): a trapped Up or Down only sets its latch; every
// other key goes to the key buffer (console/key_buffer). The presses of one
// read are taken as if typed one by one: after an arrow has latched, the
// rest of its read waits until the program reaches a boundary or a wait.
// A program with nothing to do sleeps in the reader's poll until a key, a
// latch or other news comes (console/wake_news), and presents the frame
// before it sleeps.
//
// Deliveries. Arrow trapping is on only in the menu: every way out of it
// turns both events off before anything else. So the menu's poll step is
// the one boundary at which an event can be delivered (Program::menu_step):
// the latch has become pending, the event is suspended, and the handler, a
// slot number, comes back as a value. The menu returns it, the loop below
// enters the slot state of that slot, and the step that was about to run is
// simply never run. Nothing is thrown and nothing returns to the abandoned
// step, so any number of deliveries in a row takes no growing storage.
//
// Restart points. Every screen ends by naming a restart point
// (RestartPoint): the loop runs the start sequence from there. The exit
// screen returns the end of the program instead; a panel whose line entry
// the break ended says so (RestartPoint::Break), and so does a screen that
// found redirected input at its end (RestartPoint::InputEnded): the loop
// ends the program there. Failures are the one road that is thrown
// (raise_failure, caught here and handed to the table-load fallback or the
// error panel), and so are the two ways out that can start deep in a file
// read or a wait (ProgramEnd: a request to end, the fatal report).
//
// The walk of one Down at the menu, slot 2 highlighted, from the read to
// the bytes written:
//   1. The program sleeps in Program::wait (control/program.cpp), through
//      WakeNews::sleep, in KeyReader::poll_once (host/key_reader.cpp).
//   2. The terminal is readable: KeyReader::read_terminal reads ESC [ B,
//      KeyDecoder::feed gives the key 0, 80, and ArrowEvents::keys_read
//      sets the down latch: the key never reaches the buffer.
//   3. WakeNews::sleep takes the news, Wake::Latch; Program::wait returns
//      it to the poll loop of select_slot (menu/menu.cpp), which goes round.
//   4. Program::menu_step: check_termination looks in on the reader
//      (RealSystem::handle_pending_signals, KeyReader::look, which polls
//      at most every 5 ms), the echo and the system keys have nothing to
//      do, and ArrowEvents::step_boundary collects the latch (pending,
//      queued) and delivers it: Down suspended, its handler, slot 3, comes
//      back.
//   5. select_slot returns {Arrow, 3}; run_from returns {SlotState, 3} to
//      run_restart_loop, whose loop calls run_from again: select_slot for
//      slot 3 writes the three names into the screen model (write_at,
//      TextScreen::write_text), binds Up to 2 and Down to 4, traps both.
//   6. Its first poll step delivers nothing; Program::poll_key finds no
//      key; Program::wait finds no news and presents the frame:
//      Console::present, FrameRenderer::render sends the cells of rows 12
//      and 13 that changed, RealTerminal::write writes them. Then it
//      sleeps again, as in 1.
#pragma once

#include "control/program.hpp"
#include "errors/jumps.hpp"

namespace loramenu {

// Runs the program from its start to its end, and tells how it ended.
ProgramEnd run_restart_loop(Program& program);

}  // namespace loramenu
