// The real operating system behind the program's System, ProcessStart and
// JobControl: standard output, the environment, commands started with the
// terminal handed over to them and taken back afterwards, and the stops and
// ends that the key reader has seen signalled.
#pragma once

#include <sys/types.h>

#include "actions/process_start.hpp"
#include "control/job_control.hpp"
#include "control/system.hpp"
#include "host/key_reader.hpp"
#include "host/real_terminal.hpp"

namespace loramenu::host {

class RealSystem final : public System, public ProcessStart, public JobControl {
 public:
  RealSystem(RealTerminal& terminal, KeyReader& reader);

  void standard_output(std::string_view bytes) override;
  bool standard_streams_are_console() const override;
  std::vector<std::string> environment() const override;
  void pause() override;
  StartResult run_program(const std::vector<std::string>& argv) override;
  int termination_signal() const override { return reader_.termination_signal(); }
  void handle_pending_signals() override;

 private:
  // Until the command ends (true), following its stops; false when the
  // program has been hung up and must not wait for it any longer.
  bool wait_for_command(pid_t child, pid_t job);
  // After a hang-up: the command reaped if it ends at once.
  void reap_soon(pid_t child);

  RealTerminal& terminal_;
  KeyReader& reader_;
};

}  // namespace loramenu::host
