#include "console/frame_renderer.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "console/cp437.hpp"

namespace loramenu {

namespace {

constexpr int cols = TextScreen::cols;
using Row = std::array<Cell, cols>;

// PC colour number to the ANSI colour index.
constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The 16 PC colours as the VGA shows them.
constexpr std::uint32_t vga_rgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                       0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                       0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Codes whose glyph is blank (0 and 255 are drawn as spaces too).
bool blank(std::uint8_t code) { return code == ' ' || code == 0 || code == 255; }

int fg_of(const Cell& c) { return c.attr & 15; }
int bg_of(const Cell& c) { return (c.attr >> 4) & 7; }
int blink_of(const Cell& c) { return (c.attr & 0x80) != 0 ? 1 : 0; }

Cell blank_in(int bg) { return {' ', static_cast<std::uint8_t>(bg << 4)}; }

// What a person sees of a cell: of a blank one, only its background.
Cell look_of(const Cell& c) { return blank(c.code) ? blank_in(bg_of(c)) : c; }
bool blank_look(const Cell& c) { return c.code == ' ' && (c.attr & 0x8F) == 0; }

// A cell no look ever equals: erased in the terminal's own colours, or not
// known at all.
constexpr Cell unknown_cell{' ', 0x01};

// The parameters that set each colour, for both depths.
struct ColourParts {
  std::array<std::string, 16> fg;
  std::array<std::string, 8> bg;
};

const ColourParts& colour_parts(ColourDepth depth) {
  static const std::array<ColourParts, 2> parts = [] {
    auto rgb = [](std::uint32_t v) {
      return std::to_string(v >> 16) + ";" + std::to_string((v >> 8) & 0xFF) + ";" +
             std::to_string(v & 0xFF);
    };
    std::array<ColourParts, 2> p;
    for (int c = 0; c < 16; ++c) {
      const auto i = static_cast<std::size_t>(c);
      p[0].fg[i] = std::to_string(c < 8 ? 30 + ansi[c] : 90 + ansi[c - 8]);
      p[1].fg[i] = "38;2;" + rgb(vga_rgb[c]);
      if (c < 8) {
        p[0].bg[i] = std::to_string(40 + ansi[c]);
        p[1].bg[i] = "48;2;" + rgb(vga_rgb[c]);
      }
    }
    return p;
  }();
  return parts[depth == ColourDepth::Rgb24 ? 1 : 0];
}

std::size_t digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : 3; }

void append_number(std::string& out, int n) {
  if (n >= 100) out += static_cast<char>('0' + n / 100);
  if (n >= 10) out += static_cast<char>('0' + (n / 10) % 10);
  out += static_cast<char>('0' + n % 10);
}

// CSI with a count, left out where it is 1, and the final byte.
std::size_t csi_cost(int n) { return n == 1 ? 3 : 3 + digits(n); }
void append_csi(std::string& out, int n, char final) {
  out += "\x1b[";
  if (n != 1) append_number(out, n);
  out += final;
}

std::size_t position_cost(int row, int col) {
  if (row == 1 && col == 1) return 3;
  return 3 + digits(row) + (col == 1 ? 0 : 1 + digits(col));
}
void append_position(std::string& out, int row, int col) {
  out += "\x1b[";
  if (row != 1 || col != 1) {
    append_number(out, row);
    if (col != 1) {
      out += ';';
      append_number(out, col);
    }
  }
  out += 'H';
}

// A cursor move: CUP, or relative moves from where the cursor is known to
// be. Across rows: CR LF (a carriage return and a line feed, one row down,
// never from the last row, so nothing ever scrolls), CUD or CUU; along
// the row: CR, CUF, or the unchanged cells in between written again.
struct Move {
  bool position = true;
  bool carriage_return = false;
  int line_feeds = 0;  // each after a carriage return of its own
  int down = 0;
  int up = 0;
  int right = 0;
  bool rewrite = false;  // the cells up to the column written again
  std::size_t cost = 0;
};

void append_move(std::string& out, const Move& move, int row, int col) {
  if (move.position) {
    append_position(out, row, col);
    return;
  }
  if (move.line_feeds > 0) {
    for (int n = 0; n < move.line_feeds; ++n) out += "\r\n";
  } else if (move.carriage_return) {
    out += '\r';
  }
  if (move.down > 0) append_csi(out, move.down, 'B');
  if (move.up > 0) append_csi(out, move.up, 'A');
  if (move.right > 0) append_csi(out, move.right, 'C');
}

// The UTF-8 bytes of every glyph, looked up once a frame.
const std::array<std::string_view, 256>& utf8_glyphs() {
  static const std::array<std::string_view, 256> table = [] {
    std::array<std::string_view, 256> t{};
    for (int i = 0; i < 256; ++i)
      t[static_cast<std::size_t>(i)] = cp437_utf8(static_cast<std::uint8_t>(i));
    return t;
  }();
  return table;
}

// A monochrome terminal shows an attribute as a PC monochrome display
// would: a bright foreground bold, a background other than black in
// reverse video, blinking as blinking. The renderer works on the look
// alone, folded into an attribute of its own: the foreground 15 for bold
// and 7 for not, the background 0 for plain, 1 for reverse and 2 for bold
// reverse, so that a blank cell, which keeps only its background, still
// shows whether its reversed block is bright.
constexpr int mono_plain = 0, mono_reverse = 1, mono_bold_reverse = 2;

std::uint8_t mono_attr(std::uint8_t attr) {
  const bool bold = (attr & 8) != 0;
  const int bg = ((attr >> 4) & 7) == 0 ? mono_plain : bold ? mono_bold_reverse : mono_reverse;
  return static_cast<std::uint8_t>((bold ? 15 : 7) | bg << 4 | (attr & 0x80));
}

// Bytes and the terminal's state as they are sent.
struct Painter {
  Painter(TerminalState state, GlyphEncoding glyphs, ColourDepth colours)
      : at(state),
        encoding(glyphs),
        mono(colours == ColourDepth::Monochrome),
        parts(&colour_parts(colours)),
        utf8(&utf8_glyphs()) {}

  std::string out;
  TerminalState at;
  GlyphEncoding encoding;
  bool mono;
  bool erases = true;  // the terminal erases in the background set
  const ColourParts* parts;
  const std::array<std::string_view, 256>* utf8;

  void select_graphics(bool graphics) {
    if (at.graphics == (graphics ? 1 : 0)) return;
    out += graphics ? "\x1b(0" : "\x1b(B";
    at.graphics = graphics ? 1 : 0;
  }

  // The glyph's bytes, and in 7-bit output the set it is drawn from.
  std::string_view glyph(std::uint8_t code, bool& graphics) const {
    graphics = false;
    if (encoding == GlyphEncoding::Utf8) return (*utf8)[code];
    const SevenBitGlyph& g = cp437_seven_bit(code);
    graphics = g.graphics;
    return {&g.ch, 1};
  }

  void put(std::uint8_t code) {
    bool graphics = false;
    const std::string_view bytes = glyph(code, graphics);
    if (encoding == GlyphEncoding::SevenBit) select_graphics(graphics);
    // Most glyphs are one byte: a text is mostly ASCII.
    if (bytes.size() == 1)
      out.push_back(bytes[0]);
    else
      out += bytes;
    at.col = at.col >= cols ? cols + 1 : at.col + 1;
  }

  // Glyphs written one after another from the cursor, in the pen set, and
  // what is shown of them.
  void put_run(const Cell* cells, Cell* shown, int count) {
    if (encoding == GlyphEncoding::Utf8) {
      for (int k = 0; k < count; ++k) {
        shown[k] = cells[k];
        const std::string_view bytes = (*utf8)[cells[k].code];
        if (bytes.size() == 1)
          out.push_back(bytes[0]);
        else
          out += bytes;
      }
      at.col = std::min(at.col + count, cols + 1);
    } else {
      for (int k = 0; k < count; ++k) {
        shown[k] = cells[k];
        put(cells[k].code);
      }
    }
  }

  // Blanks in this background may be left to an erase. A monochrome
  // terminal erases to its own plain colours, which only a plain blank has.
  bool can_erase(int bg) const { return erases && (!mono || bg == mono_plain); }

  // The pen an erase paints with: the background, and on a monochrome
  // terminal nothing else, since some paint reverse or bold along.
  void set_erase_pen(int bg) {
    if (mono)
      set_pen(7, mono_plain, 0);
    else
      set_pen(-1, bg, -1);
  }

  // Colours for the next cells: fg and blink of -1 mean any, as for a
  // blank cell, whose foreground cannot be seen.
  void set_pen(int fg, int bg, int blink) {
    if (mono) {
      set_mono_pen(fg, bg, blink);
      return;
    }
    if (at.bg == bg && (fg < 0 || at.fg == fg) && (blink < 0 || at.blink == blink)) return;
    change_pen(fg, bg, blink);
  }

  // The SGR that changes the pen, where it must change.
  void change_pen(int fg, int bg, int blink) {
    const std::string* fg_text = fg >= 0 ? &parts->fg[static_cast<std::size_t>(fg)] : nullptr;
    const std::string& bg_text = parts->bg[static_cast<std::size_t>(bg)];
    const bool unknown = at.fg < 0 && at.bg < 0 && at.blink < 0;
    const bool change_fg = fg_text && at.fg != fg;
    const bool change_bg = at.bg != bg;
    const bool change_blink = blink >= 0 && at.blink != blink;
    // The changes alone, or a reset and everything after it: the reset may
    // be shorter, and is the only way from a pen that is not known, which
    // may hold anything a command left set.
    std::size_t change = 0;
    if (change_fg) change += fg_text->size() + 1;
    if (change_bg) change += bg_text.size() + 1;
    if (change_blink) change += blink ? 2 : 3;
    const std::size_t reset =
        2 + bg_text.size() + 1 + (fg_text ? fg_text->size() + 1 : 0) + (blink == 1 ? 2 : 0);
    std::string_view separator;
    out += "\x1b[";
    auto part = [&](std::string_view text) {
      out += separator;
      out += text;
      separator = ";";
    };
    if (unknown || reset < change) {
      part("0");
      if (fg_text) part(*fg_text);
      part(bg_text);
      if (blink == 1) part("5");
      at.fg = fg;
      at.blink = blink == 1 ? 1 : 0;
    } else {
      if (change_fg) part(*fg_text);
      if (change_bg) part(bg_text);
      if (change_blink) part(blink ? "5" : "25");
      if (fg_text) at.fg = fg;
      if (blink >= 0) at.blink = blink;
    }
    out += 'm';
    at.bg = bg;
  }

  // The same in bold, reverse and blink, from a look folded by mono_attr.
  void set_mono_pen(int fg, int bg, int blink) {
    const bool known = at.fg >= 0 && at.bg >= 0 && at.blink >= 0;
    const int had_bold = at.fg == 15 ? 1 : 0;
    const int had_reverse = at.bg != mono_plain ? 1 : 0;
    // A plain blank shows no boldness; a reversed one shows it as a
    // brighter block.
    int bold = bg == mono_bold_reverse ? 1 : bg == mono_reverse ? 0 : fg == 15 ? 1 : 0;
    if (bg == mono_plain && fg < 0) bold = known ? had_bold : 0;
    const int reverse = bg != mono_plain ? 1 : 0;
    const int blinks = blink >= 0 ? blink : known ? at.blink : 0;
    if (known && bold == had_bold && reverse == had_reverse && blinks == at.blink) return;
    std::string change;
    if (known) {
      auto part = [&change](const char* text) {
        if (!change.empty()) change += ';';
        change += text;
      };
      if (bold != had_bold) part(bold ? "1" : "22");
      if (reverse != had_reverse) part(reverse ? "7" : "27");
      if (blinks != at.blink) part(blinks ? "5" : "25");
    }
    std::string reset = "0";
    if (bold) reset += ";1";
    if (reverse) reset += ";7";
    if (blinks) reset += ";5";
    out += "\x1b[";
    out += !known || reset.size() < change.size() ? reset : change;
    out += 'm';
    at.fg = bold ? 15 : 7;
    at.bg = reverse ? (bold ? mono_bold_reverse : mono_reverse) : mono_plain;
    at.blink = blinks;
  }

  // The cell could be written again as it is with the pen and set in use.
  bool rewritable(const Cell& cell) const {
    bool graphics = false;
    glyph(cell.code, graphics);
    if (encoding == GlyphEncoding::SevenBit && at.graphics != (graphics ? 1 : 0)) return false;
    if (at.bg != bg_of(cell)) return false;
    return blank_look(cell) || (at.fg == fg_of(cell) && at.blink == blink_of(cell));
  }

  // The bytes of writing cells from..to-1 of a row again, where they are
  // right already and need no change of pen or set; otherwise, or where
  // they reach `limit`, no less than `limit`.
  std::size_t rewrite_cost(const Row& target, const Row& shown, int from, int to,
                           std::size_t limit) const {
    std::size_t bytes = 0;
    for (int c = from; c < to && bytes < limit; ++c) {
      const Cell& cell = target[static_cast<std::size_t>(c - 1)];
      if (cell != shown[static_cast<std::size_t>(c - 1)] || !rewritable(cell)) return limit;
      bool graphics = false;
      bytes += glyph(cell.code, graphics).size();
    }
    return std::min(bytes, limit);
  }

  // The fewest bytes that take the cursor from where the terminal has it
  // to (row, col), a cell of `target`: CUP always; where the cursor is
  // known, a way across rows (CR LF, CUD, CUU) and one along the row (CR,
  // CUF, the cells in between written again). After the last column the
  // terminal's wrap is pending, and only CR and CUP do the same there on
  // every terminal.
  Move cheapest_move(int row, int col, const Row& target, const Row& shown) const {
    Move best;
    best.cost = position_cost(row, col);
    if (at.row == 0) return best;
    const int rows_down = row - at.row;
    for (const bool carriage_return : {false, true}) {
      if (!carriage_return && (at.col == 0 || at.col > cols)) continue;
      const int from = carriage_return ? 1 : at.col;
      if (from > col) continue;
      Move move;
      move.position = false;
      move.carriage_return = carriage_return;
      std::size_t across = carriage_return ? 1 : 0;
      if (rows_down > 0) {
        // Each CR LF is two bytes and brings its own carriage return; a
        // line feed from above the target row never scrolls.
        if (carriage_return && static_cast<std::size_t>(2 * rows_down) <= 1 + csi_cost(rows_down)) {
          move.line_feeds = rows_down;
          across = static_cast<std::size_t>(2 * rows_down);
        } else {
          move.down = rows_down;
          across += csi_cost(rows_down);
        }
      } else if (rows_down < 0) {
        move.up = -rows_down;
        across += csi_cost(-rows_down);
      }
      if (across >= best.cost) continue;
      std::size_t along = 0;
      if (from < col) {
        const std::size_t forward = csi_cost(col - from);
        along = rewrite_cost(target, shown, from, col, std::min(forward, best.cost - across));
        if (along < forward) {
          move.rewrite = true;
        } else {
          along = forward;
          move.right = col - from;
        }
      }
      move.cost = across + along;
      if (move.cost < best.cost) best = move;
    }
    return best;
  }

  // The cursor to (row, col) of `target`, the cheapest way.
  void go(int row, int col, const Row& target, const Row& shown) {
    if (at.row != row || at.col != col) travel(row, col, target, shown);
  }

  void travel(int row, int col, const Row& target, const Row& shown) {
    const Move move = cheapest_move(row, col, target, shown);
    append_move(out, move, row, col);
    if (move.rewrite) {
      for (int c = move.carriage_return ? 1 : at.col; c < col; ++c) {
        bool graphics = false;
        out += glyph(target[static_cast<std::size_t>(c - 1)].code, graphics);
      }
    }
    at.row = row;
    at.col = col;
  }
};

// Bytes of a cursor move right over n cells, 0 for none.
std::size_t forward_cost(int n) { return n <= 0 ? 0 : csi_cost(n); }

// The first of cells from..to (1-based) where two rows differ, to + 1
// where none does; four cells compared at a time, since runs of cells
// that are right already (the blanks after a line of text) are long.
int first_difference(const Row& a, const Row& b, int from, int to) {
  int c = from;
  for (; c + 3 <= to; c += 4) {
    std::uint64_t x, y;
    std::memcpy(&x, &a[static_cast<std::size_t>(c - 1)], sizeof x);
    std::memcpy(&y, &b[static_cast<std::size_t>(c - 1)], sizeof y);
    if (x != y) break;
  }
  while (c <= to && a[static_cast<std::size_t>(c - 1)] == b[static_cast<std::size_t>(c - 1)]) ++c;
  return c;
}

// Cells from..to of a row brought from what is shown to the target, left to
// right. A run of blank cells goes out as spaces or as an ECH, whichever
// costs less with the move that follows it.
void draw_span(Painter& p, int row, const Row& target, Row& shown, int from, int to) {
  auto want = [&target](int c) -> const Cell& { return target[static_cast<std::size_t>(c - 1)]; };
  auto has = [&shown](int c) -> Cell& { return shown[static_cast<std::size_t>(c - 1)]; };
  for (int c = from; c <= to;) {
    c = first_difference(target, shown, c, to);
    if (c > to) break;
    const Cell cell = want(c);
    p.go(row, c, target, shown);
    if (!blank_look(cell)) {
      // The changed glyphs that follow in the same colours go out together.
      p.set_pen(fg_of(cell), bg_of(cell), blink_of(cell));
      int end = c + 1;
      while (end <= to && want(end).attr == cell.attr && want(end) != has(end) &&
             !blank_look(want(end)))
        ++end;
      p.put_run(&want(c), &has(c), end - c);
      c = end;
      continue;
    }
    int end = c;
    while (end < to && want(end + 1) == cell) ++end;
    int last = end;
    while (want(last) == has(last)) --last;
    int next = last + 1;
    while (next <= to && want(next) == has(next)) ++next;
    const int n = last - c + 1;
    std::size_t spaces_cost = static_cast<std::size_t>(n);
    std::size_t erase_cost = csi_cost(n);
    if (next <= to) {
      spaces_cost += forward_cost(next - (last + 1));
      erase_cost += forward_cost(next - c);
    }
    if (p.can_erase(bg_of(cell)) && erase_cost < spaces_cost) {
      p.set_erase_pen(bg_of(cell));
      append_csi(p.out, n, 'X');
    } else {
      p.set_pen(-1, bg_of(cell), -1);
      for (int k = c; k <= last; ++k) p.put(' ');
    }
    for (int k = c; k <= last; ++k) has(k) = cell;
    c = last + 1;
  }
}

// An erase to the end of the row from col, in the background bg, then the
// rest of the row from there.
void erase_and_draw(Painter& p, int row, const Row& target, Row& shown, int col, int bg) {
  p.go(row, col, target, shown);
  p.set_erase_pen(bg);
  p.out += "\x1b[K";
  for (int c = col; c <= cols; ++c) shown[static_cast<std::size_t>(c - 1)] = blank_in(bg);
  draw_span(p, row, target, shown, col, cols);
}

// Where an erase to the end of a row may start: the start of a run of
// blanks, in its background.
struct EraseStart {
  int col = 0;  // 0: none
  int bg = 0;
  int worth = 0;
};

// The two starts of an erase to the end of the row worth the most, in two
// backgrounds: what it paints that needs painting, less what is right
// already and would have to be drawn again after it. A few blanks between
// glyphs on the same background count for nothing: written as spaces they
// cost no more than the move over them that the erase would leave.
std::array<EraseStart, 2> erase_starts(const Painter& p, const Row& target, const Row& shown) {
  auto at = [&target](int c) -> const Cell& { return target[static_cast<std::size_t>(c - 1)]; };
  // The row as runs of equal cells, each with how many of its cells are
  // right already; and whether any blank that differs could be erased.
  struct Run {
    int from, to, right;
  };
  std::array<Run, cols> runs;
  int count = 0;
  bool any = false;
  for (int c = 1; c <= cols;) {
    const Cell cell = at(c);
    int end = c;
    int right = shown[static_cast<std::size_t>(c - 1)] == cell ? 1 : 0;
    while (end < cols && at(end + 1) == cell) {
      ++end;
      if (shown[static_cast<std::size_t>(end - 1)] == cell) ++right;
    }
    if (!any && right <= end - c && blank_look(cell) && p.can_erase(bg_of(cell))) any = true;
    runs[static_cast<std::size_t>(count++)] = {c, end, right};
    c = end + 1;
  }
  if (!any) return {};
  // For each background the start worth the most; of two worth the same
  // the later, which has less before it to draw again.
  std::array<EraseStart, 8> per_bg{};
  int needed[8] = {};       // blanks in each background that differ, from here on
  int right_blank[8] = {};  // and that are right already
  int right = 0;            // cells right already
  for (int k = count - 1; k >= 0; --k) {
    const Run& run = runs[static_cast<std::size_t>(k)];
    right += run.right;
    const Cell& cell = at(run.from);
    if (!blank_look(cell)) continue;
    const int bg = bg_of(cell);
    right_blank[bg] += run.right;
    const int c = run.from, end = run.to;
    const bool between_same = c > 1 && end < cols && end - c < 4 && !blank_look(at(c - 1)) &&
                              !blank_look(at(end + 1)) && bg_of(at(c - 1)) == bg &&
                              bg_of(at(end + 1)) == bg;
    if (!between_same) needed[bg] += end - c + 1 - run.right;
    if (!p.can_erase(bg)) continue;
    const int worth = needed[bg] - (right - right_blank[bg]);
    if (worth > per_bg[static_cast<std::size_t>(bg)].worth)
      per_bg[static_cast<std::size_t>(bg)] = {c, bg, worth};
  }
  std::sort(per_bg.begin(), per_bg.end(),
            [](const EraseStart& a, const EraseStart& b) { return a.worth > b.worth; });
  return {per_bg[0], per_bg[1]};
}

// One row brought to its target: drawn as it is, and with an erase to the
// end of the row from the start of the runs of blanks where one looks most
// worth it; the shortest wins. Each trial with an erase starts from the
// state the plain drawing had reached there.
void draw_row(Painter& p, int r, const Row& want, Row& shown, bool erase_to_end) {
  std::array<EraseStart, 2> starts{};
  if (erase_to_end) starts = erase_starts(p, want, shown);
  if (starts[0].col == 0 && starts[1].col == 0) {
    // Nothing to try: the plain drawing, straight into the frame.
    draw_span(p, r, want, shown, 1, cols);
    return;
  }
  // The trials copy the painter: without the frame's bytes so far.
  std::string frame = std::move(p.out);
  p.out.clear();
  Painter best = p;
  best.out.reserve(256);
  Row best_shown = shown;
  struct Trial {
    TerminalState at;
    Row shown;
    std::size_t drawn;  // bytes of the plain drawing before the erase
    EraseStart erase;
  };
  std::array<std::optional<Trial>, 2> trials;
  if (starts[1].col != 0 && starts[1].col < starts[0].col) std::swap(starts[0], starts[1]);
  int from = 1;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    if (starts[i].col == 0) continue;
    draw_span(best, r, want, best_shown, from, starts[i].col - 1);
    trials[i].emplace(Trial{best.at, best_shown, best.out.size(), starts[i]});
    from = starts[i].col;
  }
  draw_span(best, r, want, best_shown, from, cols);
  // The plain drawing's bytes up to each erase are the trial's too.
  std::optional<Painter> erased;
  const Trial* chosen = nullptr;
  for (const std::optional<Trial>& trial : trials) {
    if (!trial) continue;
    Painter rest = p;
    rest.out.reserve(256);
    rest.at = trial->at;
    Row rest_shown = trial->shown;
    erase_and_draw(rest, r, want, rest_shown, trial->erase.col, trial->erase.bg);
    const std::size_t cost = trial->drawn + rest.out.size();
    if (cost < (erased ? chosen->drawn + erased->out.size() : best.out.size())) {
      erased = std::move(rest);
      chosen = &*trial;
      best_shown = rest_shown;
    }
  }
  if (erased) {
    frame.append(best.out, 0, chosen->drawn);
    frame += erased->out;
    p.at = erased->at;
  } else {
    frame += best.out;
    p.at = best.at;
  }
  p.out = std::move(frame);
  shown = best_shown;
}

using Screen = std::array<Row, TextScreen::rows>;

bool same_row(const Row& a, const Row& b) { return std::memcmp(a.data(), b.data(), sizeof a) == 0; }

// About the bytes of drawing a row over blanks in the background bg: a move
// to it, a pen change where the look changes along it, the glyphs, and
// short moves over the blanks between them. Only to tell where an erase to
// the end of the screen may pay; the drawing itself is exact.
std::size_t estimate_over_blank(const Painter& p, const Row& want, int bg) {
  const Cell erased = blank_in(bg);
  std::size_t bytes = 0;
  int attr = -1;
  int gap = 0;
  bool any = false;
  for (const Cell& cell : want) {
    if (cell == erased) {
      ++gap;
      continue;
    }
    if (any && gap > 0) bytes += static_cast<std::size_t>(std::min(gap, 4));
    gap = 0;
    any = true;
    // The pen a row starts with is most often the one the row above left;
    // a blank needs only its background of it.
    const bool needs_pen =
        blank_look(cell) ? bg_of(cell) != ((attr >> 4) & 7) : (cell.attr & 0xFF) != attr;
    if (needs_pen) {
      if (attr >= 0) bytes += 5;
      attr = blank_look(cell) ? (attr & 0x8F) | (cell.attr & 0x70) : cell.attr;
    }
    bool graphics = false;
    bytes += p.glyph(cell.code, graphics).size();
  }
  return any ? bytes + 2 : 0;
}

// Where an erase to the end of the screen looks most worth it: the start
// of a row, in the background of the bottom row's blanks, from where the
// rows cost fewer bytes drawn over blanks than as they were drawn
// (bytes_at holds where each row's bytes began). Row 0 for nowhere.
struct EraseBelow {
  int row = 0;
  int bg = 0;
  // What an erase from the start of each row in that background looks
  // worth, in bytes.
  std::array<long, TextScreen::rows + 1> gain{};
};

EraseBelow where_to_erase_below(const Painter& p, const Screen& target, int rows,
                                const std::array<std::size_t, TextScreen::rows + 1>& bytes_at) {
  EraseBelow best;
  const Row& bottom = target[static_cast<std::size_t>(rows - 1)];
  long best_gain = 0;
  const int first_bg = bg_of(bottom[0]);
  for (const int bg : {first_bg, bg_of(bottom[cols - 1])}) {
    if (!p.can_erase(bg)) continue;
    EraseBelow trial;
    trial.bg = bg;
    long gain = 0;
    for (int r = rows; r >= 1; --r) {
      const auto i = static_cast<std::size_t>(r - 1);
      gain += static_cast<long>(bytes_at[i + 1] - bytes_at[i]) -
              static_cast<long>(estimate_over_blank(p, target[i], bg));
      // The move to the row, the pen and the erase itself.
      constexpr long erase_cost = 12;
      trial.gain[static_cast<std::size_t>(r)] = gain - erase_cost;
      if (gain - erase_cost > best_gain) {
        best_gain = gain - erase_cost;
        trial.row = r;
      }
    }
    // Found only where it beats the best of the background before.
    if (trial.row != 0) best = trial;
    if (bg_of(bottom[cols - 1]) == first_bg) break;
  }
  return best;
}

// The rows brought to the target, top to bottom, of those in `candidates`
// (the others are shown as they are). Where the terminal's erases may
// reach the end of the screen, the drawing is tried again from the row
// where an erase from there down (ED) looks worth it; the shorter wins.
void draw_rows(Painter& p, const Screen& target, Screen& front, int rows, RowSet candidates,
               bool erase_to_end, bool erase_below) {
  std::array<TerminalState, TextScreen::rows + 1> state_at;
  std::array<std::size_t, TextScreen::rows + 1> bytes_at;
  int changed = 0;
  for (int r = 1; r <= rows; ++r) {
    const auto i = static_cast<std::size_t>(r - 1);
    state_at[i] = p.at;
    bytes_at[i] = p.out.size();
    if ((candidates >> i & 1) == 0 || same_row(target[i], front[i])) continue;
    ++changed;
    draw_row(p, r, target[i], front[i], erase_to_end);
  }
  bytes_at[static_cast<std::size_t>(rows)] = p.out.size();
  // A change of a row or two, such as a highlight moving, is never worth it.
  if (!erase_below || changed < 3) return;

  // The start the estimate likes best, and the first rows that are blank
  // in that background, where the erase leaves the row itself done.
  const EraseBelow below = where_to_erase_below(p, target, rows, bytes_at);
  if (below.row == 0) return;
  std::array<int, 4> starts = {below.row, 0, 0, 0};
  std::size_t count = 1;
  for (int r = 1; r <= rows && count < starts.size(); ++r) {
    const Row& want = target[static_cast<std::size_t>(r - 1)];
    if (r != below.row && below.gain[static_cast<std::size_t>(r)] > -16 &&
        std::all_of(want.begin(), want.end(),
                    [&below](const Cell& cell) { return cell == blank_in(below.bg); }))
      starts[count++] = r;
  }
  // Each trial starts from the plain drawing as it stood at its row.
  const Painter plain = p;
  const Screen drawn = front;
  for (std::size_t k = 0; k < count; ++k) {
    const auto from = static_cast<std::size_t>(starts[k] - 1);
    Painter q = plain;
    q.out.resize(bytes_at[from]);
    q.at = state_at[from];
    Screen erased = drawn;
    for (std::size_t i = from; i < static_cast<std::size_t>(rows); ++i)
      erased[i].fill(blank_in(below.bg));
    q.go(starts[k], 1, target[from], erased[from]);
    q.set_erase_pen(below.bg);
    q.out += "\x1b[J";
    for (int r = starts[k]; r <= rows; ++r) {
      const auto i = static_cast<std::size_t>(r - 1);
      if (!same_row(target[i], erased[i])) draw_row(q, r, target[i], erased[i], erase_to_end);
    }
    if (q.out.size() < p.out.size()) {
      p = std::move(q);
      front = erased;
    }
  }
}

// The clear a full repaint starts with, in the background clear_bg or
// (-1) the terminal's own, and the pen and cells it leaves.
void clear_for_repaint(std::string& out, TerminalState& at, Screen& front, int clear_bg,
                       ColourDepth depth) {
  out += "\x1b[0";
  if (clear_bg >= 0) out += ";" + colour_parts(depth).bg[static_cast<std::size_t>(clear_bg)];
  out += "m\x1b[2J";
  at.blink = 0;
  if (depth == ColourDepth::Monochrome) {
    at.fg = 7;
    at.bg = mono_plain;
    clear_bg = mono_plain;
  } else {
    at.fg = -1;
    at.bg = clear_bg;
  }
  const Cell cleared = clear_bg >= 0 ? blank_in(clear_bg) : unknown_cell;
  for (auto& row : front) row.fill(cleared);
}

// Every cell drawn anew after a clear, into the painter and the front.
void repaint(Painter& p, const Screen& target, Screen& front, int rows, bool erase_to_end,
             bool clear_in_colour, ColourDepth depth) {
  // A full repaint starts from a cleared terminal: at start, and whenever
  // something else has written to it (a command, a stop, a resize). The
  // clear paints the background most blank cells have, or that of the
  // first row's, whichever leaves fewer bytes to draw, so that those
  // blanks need no bytes of their own. On a monochrome terminal, and
  // where the clear may reach beyond the screen, it is in the terminal's
  // own colours.
  std::array<int, 2> clear_bgs = {-1, -1};
  if (clear_in_colour && depth != ColourDepth::Monochrome) {
    int count[8] = {};
    for (int r = 0; r < rows; ++r)
      for (const Cell& cell : target[static_cast<std::size_t>(r)])
        if (blank_look(cell)) ++count[bg_of(cell)];
    clear_bgs[0] = static_cast<int>(std::max_element(count, count + 8) - count);
    const Cell& first = target[0][0];
    if (blank_look(first) && bg_of(first) != clear_bgs[0]) clear_bgs[1] = bg_of(first);
  }
  std::optional<Painter> best;
  Screen best_front;
  for (const int clear_bg : clear_bgs) {
    if (best && clear_bg < 0) continue;
    Painter trial = p;
    Screen cleared;
    clear_for_repaint(trial.out, trial.at, cleared, clear_bg, depth);
    draw_rows(trial, target, cleared, rows, all_rows, erase_to_end, clear_in_colour);
    if (!best || trial.out.size() < best->out.size()) {
      best = std::move(trial);
      best_front = cleared;
    }
  }
  p = std::move(*best);
  front = best_front;
}

}  // namespace

void FrameRenderer::invalidate() {
  valid_ = false;
  terminal_ = TerminalState{};
  shape_known_ = false;
}

std::string FrameRenderer::too_small_notice(TerminalSize size) {
  return "LORAMENU needs at least " + std::to_string(least_cols) + " x " +
         std::to_string(least_rows) + "; this one is " + std::to_string(size.cols) + " x " +
         std::to_string(size.rows) + ".";
}

std::string FrameRenderer::render_notice(TerminalSize size) {
  if (small_ && size.cols == notice_size_.cols && size.rows == notice_size_.rows) return {};
  std::string out = "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
  if (encoding_ == GlyphEncoding::SevenBit) out += "\x1b(B";
  std::string notice = too_small_notice(size);
  if (size.cols > 0 && notice.size() > static_cast<std::size_t>(size.cols))
    notice.resize(static_cast<std::size_t>(size.cols));
  if (size.rows > 0) out += notice;
  small_ = true;
  notice_size_ = size;
  invalidate();
  shape_ = CursorShape::Hidden;
  shape_known_ = true;
  return out;
}

void FrameRenderer::place_cursor(std::string& out, CursorView cursor, int rows, bool drew) {
  const bool maybe_shown = !shape_known_ || shape_ != CursorShape::Hidden;
  // Keep the cursor out of sight while the cells change under it.
  const bool hidden_for_drawing = maybe_shown && drew;
  if (hidden_for_drawing) out.insert(0, "\x1b[?25l");

  // A cursor on a row the terminal does not have (row 25 of a 24-row one)
  // is hidden rather than shown over the text of another.
  const CursorShape shape = cursor.row > rows ? CursorShape::Hidden : cursor.shape;
  const bool show = shape != CursorShape::Hidden;
  if (show || cursor.park) {
    const int row = std::min(cursor.row, rows);
    const int col = std::min(cursor.col, cols);
    Painter p(terminal_, encoding_, depth_);
    const Row& shown = front_[static_cast<std::size_t>(row - 1)];
    p.go(row, col, shown, shown);
    out += p.out;
    terminal_ = p.at;
  }
  if (show) {
    if (!shape_known_ || shape_ != shape)
      out += shape == CursorShape::Underline ? "\x1b[4 q" : "\x1b[2 q";
    if (!shape_known_ || shape_ == CursorShape::Hidden || hidden_for_drawing) out += "\x1b[?25h";
  } else if (maybe_shown && !hidden_for_drawing) {
    out += "\x1b[?25l";
  }
  shape_ = shape;
  shape_known_ = true;
}

RowSet FrameRenderer::update_looks(const TextScreen& screen, RowSet maybe_changed) {
  const bool mono = depth_ == ColourDepth::Monochrome;
  const RowSet candidates = (maybe_changed | ~looks_known_) & all_rows;
  RowSet changed = 0;
  for (int r = 1; r <= TextScreen::rows; ++r) {
    const auto i = static_cast<std::size_t>(r - 1);
    const RowSet bit = RowSet{1} << i;
    if ((candidates & bit) == 0) continue;
    const Row& cells = screen.row_cells(r);
    if ((looks_known_ & bit) != 0 && same_row(cells, model_[i])) continue;
    model_[i] = cells;
    looks_known_ |= bit;
    changed |= bit;
    Row& look = target_[i];
    if (mono) {
      for (std::size_t c = 0; c < look.size(); ++c)
        look[c] = look_of(Cell{cells[c].code, mono_attr(cells[c].attr)});
    } else {
      // As look_of, without a branch a cell.
      for (std::size_t c = 0; c < look.size(); ++c) {
        const Cell cell = cells[c];
        const bool is_blank = blank(cell.code);
        look[c] = Cell{is_blank ? std::uint8_t{' '} : cell.code,
                       static_cast<std::uint8_t>(is_blank ? cell.attr & 0x70 : cell.attr)};
      }
    }
  }
  return changed;
}

std::string FrameRenderer::render(const TextScreen& screen, CursorView cursor, TerminalSize size,
                                  RowSet maybe_changed) {
  // Every row's look is kept up to date, the notice shown or not: the rows
  // that change meanwhile are told only once.
  const RowSet changed = update_looks(screen, maybe_changed);
  const bool known = size.cols > 0 && size.rows > 0;
  if (known && (size.cols < least_cols || size.rows < least_rows)) return render_notice(size);
  if (small_) {
    // Back from the notice: the whole screen again, on a clean terminal.
    small_ = false;
    invalidate();
  }
  // A terminal of another size holds what its resize made of the old
  // frame: paint it all again.
  if (size.cols != size_.cols || size.rows != size_.rows) invalidate();
  size_ = size;
  const int rows = known ? std::min(size.rows, TextScreen::rows) : TextScreen::rows;
  // Erases stay inside the screen: to the end of a row only where the
  // screen is the terminal's full width, and the clear in a colour only
  // where nothing of the terminal lies beyond the screen, which stays blank
  // in the terminal's own colours.
  const bool erase_to_end = erase_in_colour_ && (!known || size.cols == least_cols);
  const bool clear_in_colour = erase_to_end && (!known || size.rows <= TextScreen::rows);

  if (valid_ && changed == 0) {
    // Nothing of the screen changed: at most the cursor does.
    std::string out;
    place_cursor(out, cursor, rows, false);
    return out;
  }

  Painter p(terminal_, encoding_, depth_);
  p.erases = erase_in_colour_;
  p.out.reserve(1024);
  if (valid_)
    draw_rows(p, target_, front_, rows, changed, erase_to_end, clear_in_colour);
  else
    repaint(p, target_, front_, rows, erase_to_end, clear_in_colour, depth_);
  valid_ = true;
  // Every frame ends in ASCII: what follows it (a text through the console
  // output, the shell after the program) must not come out as lines.
  if (p.at.graphics == 1) p.select_graphics(false);
  std::string out = std::move(p.out);
  terminal_ = p.at;
  place_cursor(out, cursor, rows, !out.empty());
  return out;
}

std::string FrameRenderer::release_to_text(int row, int col) {
  // From the console's cursor, in the terminal's own colours rather than
  // whatever the last cell drawn had; the frame is forgotten, since the
  // text goes on from there unseen by it.
  std::string out;
  append_position(out, row, std::min(col, cols));
  out += "\x1b[0m";
  invalidate();
  return out;
}

std::string FrameRenderer::blank_last_row_keeping_cursor() {
  // Saved and restored around the blanking, so that the text before it
  // still ends where it did.
  std::string out =
      "\x1b"
      "7";
  append_position(out, TextScreen::rows, 1);
  out += "\x1b[0m";
  out.append(static_cast<std::size_t>(cols), ' ');
  out +=
      "\x1b"
      "8";
  return out;
}

}  // namespace loramenu
