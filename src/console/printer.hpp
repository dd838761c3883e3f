// The printer that the screen's echo goes to, one job at a time: a job is
// opened, written to and closed, and the close sends it. Each answers with
// an error number, 0 when all went well: whether a failure may be raised
// when it comes is the program's to decide (control/echo_control), not the
// printer's. The real one is host/real_printer; tests keep the jobs.
#pragma once

#include <functional>
#include <string_view>

#include "errors/error_numbers.hpp"

namespace loramenu {

class Printer {
 public:
  virtual ~Printer() = default;
  // Starts a job: "device timeout" when no printer can be had.
  virtual ErrorNumber open_job() = 0;
  // Sends bytes of the open job, all of them or a failure: "device fault"
  // for a write that fails, "device timeout" when the printer has gone
  // away saying it could not print, "out of paper" where it says so.
  virtual ErrorNumber write(std::string_view bytes) = 0;
  // Closes the job and sends it. wait: the printer is seen to take it (a
  // print command to end, for a while), and one that refuses it is "device
  // timeout"; without, nothing is waited for or told, as on a way out.
  virtual ErrorNumber close_job(bool wait) = 0;
  // Between writes: whether the printer has given up on the open job
  // already (a print command that ended early, saying it could not print).
  virtual ErrorNumber check() { return 0; }
  // The printer needs CR LF at line ends, as a line printer on a device
  // does; files and print commands take LF.
  virtual bool wants_carriage_return() const { return false; }
  // Called before the printer waits for a device that takes its bytes
  // slowly; it may throw to end the program, which must not wait for one
  // that never does.
  virtual void set_wait_hook(std::function<void()> hook) { static_cast<void>(hook); }
};

}  // namespace loramenu
