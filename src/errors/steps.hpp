// The program's flow as numbered steps, and the hooks a subsystem needs to
// take part in it: announcing each step (a boundary, where arrow latches are
// collected and from where a failure takes its location code), choosing
// the failure handler, and taking over or finishing a failure it handles
// itself. No event is delivered at these boundaries: trapping is off
// everywhere but in the menu, whose own boundary delivers (menu_step, in
// state/program_state). The program in control/ implements it; tests use
// small fakes.
#pragma once

#include "errors/jumps.hpp"
#include "errors/location_codes.hpp"

namespace loramenu {

enum class FailureHandler { None, TableLoadFallback, ErrorPanel };

// The failure being handed over: who takes it, whether one is being
// handled, and the number and the step of the last one.
struct FailureState {
  FailureHandler handler = FailureHandler::None;
  bool handling = false;
  ErrorNumber error = 0;
  LocationCode location = 0;
};

class StepControl {
 public:
  virtual ~StepControl() = default;

  // A step boundary: the step with this code begins now.
  virtual void step(LocationCode code) = 0;

  virtual void install_handler(FailureHandler handler) = 0;

  // A handler has caught this failure: either the failure is handed over
  // (the handling flag is set) or, when it may not be handled, the program
  // ends with the fatal report and this does not return.
  virtual void take_failure(const Failure& failure) = 0;

  // The handler is done: the program resumes, the error number is 0 again.
  virtual void resume() = 0;
};

}  // namespace loramenu
