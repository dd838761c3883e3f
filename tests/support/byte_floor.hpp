// The fewest bytes that bring a terminal from one screen to another, found
// by a search of its own and not by the renderer: the floor the bench holds
// the renderer's frames, keys and pages against. It knows the terminal only
// as libvterm shows it (cells, cursor, pen), and what it finds is replayed
// into libvterm to prove it draws the same. The renderer lives in
// src/console/frame_renderer; this shares nothing with it on purpose.
//
// What the search may use: glyphs in any pen; SGR changes, as the changes
// alone or a reset and what follows it; ECH, EL and ED, which paint the
// background set; a clear (ED 2) at the start of a frame on a terminal
// whose screen is not known; CR, CR LF (never from the last row, so never a
// scroll), CUP, CUU, CUD, CUF, CUB, BS, CHA and VPA, and writing unchanged
// cells again, as moves; and, where asked, REP. A count or a position of 1
// is left out, as terminals read it. It never relies on autowrap: after
// the last column only CR, CR LF, CUP and CHA move on. It draws a row from
// left to right and the rows from the top down, each in one visit; within
// that it is exhaustive.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/libvterm_terminal.hpp"

namespace loramenu::testing {

using ScreenCells = std::vector<std::vector<EmulatorCell>>;  // rows of cells

struct FloorPen {
  EmulatorColour fg, bg;
  bool blink = false;
  bool operator==(const FloorPen&) const = default;
};

// The terminal before the bytes.
struct TerminalBefore {
  std::optional<ScreenCells> cells;  // nullopt: anything may be there, as at start
  bool cursor_known = false;
  int row = 1, col = 1;  // 1-based
  bool wrap_pending = false;
  bool cursor_visible = true;
  std::optional<FloorPen> pen;  // nullopt: not known, as at start
};

// The terminal as it must be after them.
struct TerminalAfter {
  ScreenCells cells;
  bool cursor_visible = false;
  int row = 1, col = 1;  // where a visible cursor stands
};

struct FloorOptions {
  bool repeat = false;  // REP (CSI n b), which xterm has and not every terminal
};

// The shortest bytes the search finds.
std::string floor_bytes(const TerminalBefore& before, const TerminalAfter& after,
                        FloorOptions options = {});

// libvterm's terminal after these bytes from its reset, as the search
// takes it in and as it must be left.
TerminalBefore terminal_before(std::string_view history);
TerminalAfter terminal_after(std::string_view history);
ScreenCells cells_of(const LibvtermTerminal& terminal);

// What a person sees alike: the glyph, the background, and the foreground
// and blink of a glyph that has ink.
bool looks_same(const EmulatorCell& a, const EmulatorCell& b);
// Where `bytes`, fed after `history`, leave a screen that looks otherwise
// than `after`: the first difference, or empty when there is none.
std::string replay_difference(std::string_view history, std::string_view bytes,
                              const TerminalAfter& after);

}  // namespace loramenu::testing
