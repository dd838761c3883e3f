// A program on a pseudo-terminal of the bench's own, 80 x 25, with nothing
// between the two: no tmux, no shell. It is started held at a gate, so its
// start is timed from the moment it is let go; keys are written as a
// terminal writes them; every piece of output is read the moment it comes,
// stamped with that moment, and played into libvterm, which shows what a
// terminal would. The end-to-end tests drive the program through tmux
// instead (tests/e2e/driver), which costs each reply a trip through tmux.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/libvterm_terminal.hpp"

namespace loramenu::bench {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to);

struct Launch {
  std::string name;
  std::vector<std::string> argv;  // argv[0] found through PATH
  std::vector<std::string> environment;  // the whole of it, NAME=value
  std::filesystem::path dir;
};

// What came back for one thing done: each read with the moment it returned.
struct Reply {
  struct Piece {
    Clock::time_point at;
    std::string bytes;
  };
  Clock::time_point sent;
  std::vector<Piece> pieces;
  // The piece after which the screen first showed what was waited for.
  Clock::time_point shown;

  std::size_t bytes() const;
  std::string all_bytes() const;
  double ms_to_first_byte() const { return ms_between(sent, pieces.front().at); }
  double ms_to_last_byte() const { return ms_between(sent, pieces.back().at); }
  double ms_to_shown() const { return ms_between(sent, shown); }
};

enum class Key { Up, Down, Enter, Space, C };

class PtyProgram {
 public:
  explicit PtyProgram(const Launch& launch);
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  // The process started: the program, or strace where it runs the program.
  pid_t pid() const { return pid_; }

  // Lets the program start; the moment it was let go.
  Clock::time_point release();
  // Writes the key's bytes in one write, arrows in the cursor key mode the
  // program has set; the moment before the write.
  Clock::time_point send(Key key);
  // The bytes the terminal sends for the key now.
  std::string_view key_bytes(Key key) const;
  // Writes all of these, reading the output away meanwhile without looking
  // at it (the screen is not followed any further), until nothing more has
  // come for `quiet`. A program that neither reads nor writes for `stall`
  // while bytes are left has stopped taking keys: the flood ends there.
  struct Flooded {
    Clock::time_point last_output;
    std::size_t unwritten = 0;
  };
  Flooded flood(std::string_view bytes, std::chrono::milliseconds quiet,
                std::chrono::milliseconds stall = std::chrono::seconds(5));

  // Reads until the screen satisfies `done` (asked after each piece, so at
  // least one must come) and then nothing more has come for `quiet`.
  // Throws, showing the screen, when that takes longer than `limit`.
  Reply collect(Clock::time_point sent, const std::function<bool()>& done,
                std::chrono::milliseconds quiet,
                std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Until the screen is this one (a snapshot()), then quiet.
  Reply collect_screen(Clock::time_point sent, const std::string& screen,
                       std::chrono::milliseconds quiet);
  // Whatever comes, until quiet.
  Reply settle(Clock::time_point sent, std::chrono::milliseconds quiet);

  // Cells, colours and cursor as one string: equal strings, screens that
  // look the same.
  std::string snapshot() const;
  std::string dump() const;  // the rows' text, for a failure message
  const testing::LibvtermTerminal& terminal() const { return terminal_; }
  // Every byte the screen has been fed since the start, for a terminal to
  // be brought to any moment of it again.
  const std::string& history() const { return history_; }

  // Waits for the process to end and reaps it; false when it has not by then.
  bool wait_exit(std::chrono::milliseconds limit);

 private:
  void feed(std::string_view bytes);
  void write_all(std::string_view bytes);

  std::string name_;
  pid_t pid_ = -1;
  int master_ = -1;
  int gate_ = -1;  // the write end; the child waits on the read end
  bool reaped_ = false;
  bool ended_ = false;  // the terminal's other side has closed
  bool cursor_keys_application_ = false;
  std::string tail_;  // the last bytes fed, for a mode sequence cut in two
  std::string history_;
  testing::LibvtermTerminal terminal_;
};

// The program a name runs, found through PATH; empty when there is none.
std::string find_program(const std::string& name);

}  // namespace loramenu::bench
