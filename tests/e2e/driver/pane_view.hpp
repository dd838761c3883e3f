// The pane as tmux itself draws it for a client: a read-only client
// attached on a pseudo-terminal of the driver's own, its output read into
// libvterm. `capture-pane` gives a line only up to its last written cell,
// so the cells after it that were only erased come back without the
// background they were erased in; tmux keeps that background, and draws it
// for its clients. tmux_session reads the rest of each capture from here.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "support/libvterm_terminal.hpp"

namespace loramenu::testing {

class PaneView {
 public:
  // Attaches to the session on the server at socket, as a terminal of
  // cols x rows. Throws when the client cannot be started.
  PaneView(const std::filesystem::path& socket, const std::string& session, int cols, int rows);
  ~PaneView();
  PaneView(const PaneView&) = delete;
  PaneView& operator=(const PaneView&) = delete;

  void resize(int cols, int rows);
  // Reads what the client has drawn until it has been quiet for `quiet`,
  // or `most` has passed; false when it never went quiet.
  bool settle(std::chrono::milliseconds quiet, std::chrono::milliseconds most);
  // The client has ended (the server has gone, or it never attached).
  bool ended() const { return ended_; }

  const LibvtermTerminal& terminal() const { return *terminal_; }

 private:
  // Reads what is there without waiting; true when anything came.
  bool drain();

  int master_ = -1;
  pid_t client_ = -1;
  bool ended_ = false;
  std::unique_ptr<LibvtermTerminal> terminal_;
};

}  // namespace loramenu::testing
