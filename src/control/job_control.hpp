// The signals that reach the program between its steps: a request to end
// it, and the stops and continues of job control. The program looks at
// them at every step and after every wait; the real one is in host/, where
// the signal handlers only note what came.
#pragma once

namespace loramenu {

class JobControl {
 public:
  virtual ~JobControl() = default;
  // A signal that asks the program to end (terminate, hang-up, quit), or 0.
  virtual int termination_signal() const = 0;
  // Deals with signals that need the program's thread but not the program:
  // a stop from job control (terminal given back, stopped, taken again).
  virtual void handle_pending_signals() = 0;
};

}  // namespace loramenu
