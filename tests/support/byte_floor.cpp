#include "support/byte_floor.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <tuple>

namespace loramenu::testing {

namespace {

constexpr int inf = std::numeric_limits<int>::max() / 4;

int digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : 4; }

// CSI with one count, left out where it is 1, and the final byte.
int csi_cost(int n) { return n == 1 ? 3 : 3 + digits(n); }
void put_csi(std::string& out, int n, char final) {
  out += "\x1b[";
  if (n != 1) out += std::to_string(n);
  out += final;
}

int cup_cost(int row, int col) {
  if (row == 1 && col == 1) return 3;
  return 3 + digits(row) + (col == 1 ? 0 : 1 + digits(col));
}
void put_cup(std::string& out, int row, int col) {
  out += "\x1b[";
  if (row != 1 || col != 1) {
    out += std::to_string(row);
    if (col != 1) out += ";" + std::to_string(col);
  }
  out += 'H';
}

bool blank_glyph(const std::string& glyph) { return glyph.empty() || glyph == " "; }

// Where the cursor is, 1-based. Pending: after the last column, the wrap
// not yet taken.
struct At {
  bool known = false;
  int row = 1, col = 1;
  bool pending = false;
};

// The cheapest move, its cost, and its bytes where `out` is given. The
// horizontal part goes first: after the last column it must be CR or CHA.
int move_to(const At& from, int row, int col, std::string* out) {
  int best = cup_cost(row, col);
  int choice = -1;  // -1: CUP; else h * 16 + v
  if (from.known) {
    // Horizontal: 0 none, 1 CUF, 2 CUB, 3 BS, 4 CR, 5 CR CUF, 6 CHA.
    // Vertical: 0 none, 1 CUD, 2 CUU, 3 VPA, 4 CR LF for each row (then the
    // horizontal part is measured from the first column).
    for (int v = 0; v <= 4; ++v) {
      int vcost = inf;
      const int dr = row - from.row;
      if (v == 0 && dr == 0) vcost = 0;
      if (v == 1 && dr > 0) vcost = csi_cost(dr);
      if (v == 2 && dr < 0) vcost = csi_cost(-dr);
      if (v == 3) vcost = csi_cost(row);
      if (v == 4 && dr > 0) vcost = 2 * dr;
      if (vcost >= inf) continue;
      const int c0 = v == 4 ? 1 : from.col;
      const bool pending = v != 4 && from.pending;
      for (int h = 0; h <= 6; ++h) {
        if (pending && h != 4 && h != 5 && h != 6) continue;
        if (v == 4 && h >= 4) continue;  // already at the first column
        int hcost = inf;
        const int dc = col - c0;
        if (h == 0 && dc == 0) hcost = 0;
        if (h == 1 && dc > 0) hcost = csi_cost(dc);
        if (h == 2 && dc < 0) hcost = csi_cost(-dc);
        if (h == 3 && dc < 0) hcost = -dc;
        if (h == 4 && col == 1) hcost = 1;
        if (h == 5 && col > 1) hcost = 1 + csi_cost(col - 1);
        if (h == 6) hcost = csi_cost(col);
        if (hcost >= inf) continue;
        if (vcost + hcost < best) {
          best = vcost + hcost;
          choice = h * 16 + v;
        }
      }
    }
  }
  if (!out) return best;
  if (choice < 0) {
    put_cup(*out, row, col);
    return best;
  }
  const int h = choice / 16, v = choice % 16;
  if (v == 4) {
    for (int r = from.row; r < row; ++r) *out += "\r\n";
  }
  const int c0 = v == 4 ? 1 : from.col;
  switch (h) {
    case 1: put_csi(*out, col - c0, 'C'); break;
    case 2: put_csi(*out, c0 - col, 'D'); break;
    case 3: out->append(static_cast<std::size_t>(c0 - col), '\b'); break;
    case 4: *out += '\r'; break;
    case 5:
      *out += '\r';
      put_csi(*out, col - 1, 'C');
      break;
    case 6: put_csi(*out, col, 'G'); break;
    default: break;
  }
  switch (v) {
    case 1: put_csi(*out, row - from.row, 'B'); break;
    case 2: put_csi(*out, from.row - row, 'A'); break;
    case 3: put_csi(*out, row, 'd'); break;
    default: break;
  }
  return best;
}

std::string colour_part(const EmulatorColour& c, bool background) {
  using Kind = EmulatorColour::Kind;
  if (c.kind == Kind::Default) return background ? "49" : "39";
  if (c.kind == Kind::Rgb)
    return std::string(background ? "48" : "38") + ";2;" + std::to_string(c.rgb >> 16) + ";" +
           std::to_string((c.rgb >> 8) & 0xFF) + ";" + std::to_string(c.rgb & 0xFF);
  if (c.index < 8) return std::string(1, background ? '4' : '3') + std::to_string(c.index);
  if (c.index < 16) return (background ? "10" : "9") + std::to_string(c.index - 8);
  return std::string(background ? "48" : "38") + ";5;" + std::to_string(c.index);
}

// The search over one pair of screens.
class Search {
 public:
  Search(const TerminalBefore& before, const TerminalAfter& after, FloorOptions options)
      : before_(before), after_(after), options_(options) {
    rows_ = static_cast<int>(after.cells.size());
    cols_ = rows_ > 0 ? static_cast<int>(after.cells[0].size()) : 0;
    if (before.cells && (static_cast<int>(before.cells->size()) != rows_))
      throw std::invalid_argument("byte floor: the screens differ in size");
    collect_pens();
  }

  std::string run();

 private:
  // A base: what the cells of a row not yet reached hold.
  static constexpr int base_unknown = 0, base_before = 1;  // then 2 + a background
  struct Cross {
    At at;
    int pen = 0;
    int base = base_before;
    int cost = 0;
    int node = -1;
  };
  struct Node {
    int parent;
    std::string bytes;
  };
  struct Cover {
    int end = -1;  // the last cell it painted; -1: none
    int bg = -1;
    bool below = false;  // an erase below (ED), which painted every later row too
  };
  enum Op : std::uint8_t { Enter, Jump, Write, Erase };
  struct Back {
    std::int32_t pred = -1;
    Op op = Enter;
    std::int16_t arg = 0;
  };
  // Where a row's drawing may stop: every cell from the cursor on right.
  struct RowEnd {
    int x, pen, base, cost, state;
  };
  // One row drawn from the states of one base.
  struct RowRun {
    int row = 0, base = 0;
    std::vector<Cover> covers;
    std::vector<int> cost;
    std::vector<Back> back;
    std::vector<RowEnd> ends;
  };

  void collect_pens();
  int pen_of(int fg, int bg, int blink) const { return (fg * nbg_ + bg) * 2 + blink; }
  int fg_index(const EmulatorColour& c) const;
  int bg_index(const EmulatorColour& c) const;
  std::string sgr(int from, int to) const;
  int sgr_cost(int from, int to) const {
    return sgr_cost_[static_cast<std::size_t>(from) * static_cast<std::size_t>(npens_) +
                     static_cast<std::size_t>(to)];
  }

  // What the row's cells are before any of this row's bytes, seen against
  // the target: right already or not.
  bool base_right(int base, int row, int col) const;
  void prepare_row(int row);
  RowRun draw_row(int row, int base, const std::vector<Cross>& inputs,
                  const std::vector<int>& members);
  std::string row_bytes(const RowRun& run, int state, const std::vector<Cross>& inputs,
                        int* source) const;
  std::vector<Cross> prune(std::vector<Cross> states) const;

  const TerminalBefore& before_;
  const TerminalAfter& after_;
  FloorOptions options_;
  int rows_ = 0, cols_ = 0;

  std::vector<EmulatorColour> fgs_, bgs_;
  int nfg_ = 0, nbg_ = 0, npens_ = 0, unknown_pen_ = 0;
  std::vector<int> sgr_cost_;
  std::vector<Node> nodes_;

  // The row being drawn: each cell's pen (a glyph's exact one; -1 for a
  // blank), background, bytes, and runs.
  std::vector<int> tpen_, tbg_;
  std::vector<std::string> tglyph_;
  std::vector<int> bytes_before_;         // bytes of the glyphs left of each cell
  std::vector<std::vector<int>> reach_;   // [pen][cell]: cells from there a pen writes right
  std::vector<std::vector<int>> blanks_;  // [bg][cell]: blank cells in it from there
  std::vector<int> same_;                 // cells from there that look like it
  std::vector<int> run_starts_;           // cells that start a run of blanks
};

int Search::fg_index(const EmulatorColour& c) const {
  for (int i = 0; i < nfg_; ++i)
    if (fgs_[static_cast<std::size_t>(i)] == c) return i;
  return -1;
}

int Search::bg_index(const EmulatorColour& c) const {
  for (int i = 0; i < nbg_; ++i)
    if (bgs_[static_cast<std::size_t>(i)] == c) return i;
  return -1;
}

void Search::collect_pens() {
  auto add = [](std::vector<EmulatorColour>& list, const EmulatorColour& c) {
    if (std::find(list.begin(), list.end(), c) == list.end()) list.push_back(c);
  };
  add(fgs_, EmulatorColour{});
  add(bgs_, EmulatorColour{});
  if (before_.pen) {
    add(fgs_, before_.pen->fg);
    add(bgs_, before_.pen->bg);
  }
  for (const auto& row : after_.cells) {
    for (const EmulatorCell& cell : row) {
      if (cell.decorated() || cell.width != 1)
        throw std::invalid_argument("byte floor: a cell it cannot draw: " + cell.glyph);
      add(bgs_, cell.bg);
      if (!blank_glyph(cell.glyph)) add(fgs_, cell.fg);
    }
  }
  nfg_ = static_cast<int>(fgs_.size());
  nbg_ = static_cast<int>(bgs_.size());
  unknown_pen_ = nfg_ * nbg_ * 2;
  npens_ = unknown_pen_ + 1;
  sgr_cost_.assign(static_cast<std::size_t>(npens_ * npens_), inf);
  for (int p = 0; p < npens_; ++p)
    for (int q = 0; q < unknown_pen_; ++q)
      sgr_cost_[static_cast<std::size_t>(p * npens_ + q)] = static_cast<int>(sgr(p, q).size());
}

// The shorter of the changes alone and a reset with what follows it; from a
// pen not known, only the reset.
std::string Search::sgr(int from, int to) const {
  if (from == to) return {};
  const int tf = to / 2 / nbg_, tb = to / 2 % nbg_, tk = to % 2;
  const EmulatorColour& fg = fgs_[static_cast<std::size_t>(tf)];
  const EmulatorColour& bg = bgs_[static_cast<std::size_t>(tb)];
  std::string reset = "\x1b[0";
  if (fg.kind != EmulatorColour::Kind::Default) reset += ";" + colour_part(fg, false);
  if (bg.kind != EmulatorColour::Kind::Default) reset += ";" + colour_part(bg, true);
  if (tk) reset += ";5";
  reset += 'm';
  if (from == unknown_pen_) return reset;
  const int ff = from / 2 / nbg_, fb = from / 2 % nbg_, fk = from % 2;
  std::string change = "\x1b[";
  auto part = [&change](const std::string& text) {
    if (change.size() > 2) change += ';';
    change += text;
  };
  if (ff != tf) part(colour_part(fg, false));
  if (fb != tb) part(colour_part(bg, true));
  if (fk != tk) part(tk ? "5" : "25");
  change += 'm';
  return change.size() <= reset.size() ? change : reset;
}

bool Search::base_right(int base, int row, int col) const {
  const EmulatorCell& want =
      after_.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
  if (base == base_unknown) return false;
  if (base == base_before)
    return looks_same(
        (*before_.cells)[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)], want);
  return blank_glyph(want.glyph) && want.bg == bgs_[static_cast<std::size_t>(base - 2)];
}

void Search::prepare_row(int row) {
  const auto& cells = after_.cells[static_cast<std::size_t>(row)];
  const auto n = static_cast<std::size_t>(cols_);
  tpen_.assign(n, -1);
  tbg_.assign(n, 0);
  tglyph_.assign(n, " ");
  bytes_before_.assign(n + 1, 0);
  for (std::size_t c = 0; c < n; ++c) {
    const EmulatorCell& cell = cells[c];
    tbg_[c] = bg_index(cell.bg);
    if (!blank_glyph(cell.glyph)) {
      tglyph_[c] = cell.glyph;
      tpen_[c] = pen_of(fg_index(cell.fg), tbg_[c], cell.blink ? 1 : 0);
    }
    bytes_before_[c + 1] = bytes_before_[c] + static_cast<int>(tglyph_[c].size());
  }
  reach_.assign(static_cast<std::size_t>(unknown_pen_), std::vector<int>(n + 1, 0));
  for (int p = 0; p < unknown_pen_; ++p) {
    auto& reach = reach_[static_cast<std::size_t>(p)];
    const int bg = p / 2 % nbg_;
    for (int c = cols_ - 1; c >= 0; --c) {
      const auto i = static_cast<std::size_t>(c);
      const bool writes = tpen_[i] < 0 ? tbg_[i] == bg : tpen_[i] == p;
      reach[i] = writes ? reach[i + 1] + 1 : 0;
    }
  }
  blanks_.assign(static_cast<std::size_t>(nbg_), std::vector<int>(n + 1, 0));
  for (int b = 0; b < nbg_; ++b)
    for (int c = cols_ - 1; c >= 0; --c) {
      const auto i = static_cast<std::size_t>(c);
      blanks_[static_cast<std::size_t>(b)][i] =
          tpen_[i] < 0 && tbg_[i] == b ? blanks_[static_cast<std::size_t>(b)][i + 1] + 1 : 0;
    }
  same_.assign(n + 1, 0);
  for (int c = cols_ - 2; c >= 0; --c) {
    const auto i = static_cast<std::size_t>(c);
    const bool alike = tpen_[i] < 0 ? tpen_[i + 1] < 0 && tbg_[i + 1] == tbg_[i]
                                    : tpen_[i + 1] == tpen_[i] && tglyph_[i + 1] == tglyph_[i];
    same_[i] = alike ? same_[i + 1] + 1 : 0;
  }
  run_starts_.clear();
  for (int c = 0; c < cols_; ++c) {
    const auto i = static_cast<std::size_t>(c);
    if (tpen_[i] >= 0) continue;
    if (c == 0 || tpen_[i - 1] >= 0 || tbg_[i - 1] != tbg_[i]) run_starts_.push_back(c);
  }
}

Search::RowRun Search::draw_row(int row, int base, const std::vector<Cross>& inputs,
                                const std::vector<int>& members) {
  RowRun run;
  run.row = row;
  run.base = base;
  // The erases worth having: to the end of each run of blanks, to the end
  // of the row, and below.
  run.covers.push_back({});
  for (int b = 0; b < nbg_; ++b) {
    const auto& blanks = blanks_[static_cast<std::size_t>(b)];
    for (int c = 0; c < cols_ - 1; ++c)
      if (blanks[static_cast<std::size_t>(c)] == 1) run.covers.push_back({c, b, false});
    run.covers.push_back({cols_ - 1, b, false});
    run.covers.push_back({cols_ - 1, b, true});
  }
  std::stable_sort(run.covers.begin() + 1, run.covers.end(),
                   [](const Cover& a, const Cover& b) { return a.end < b.end; });
  const int ncov = static_cast<int>(run.covers.size());
  const int nx = cols_ + 1;
  auto index = [&](int x, int pen, int cover) { return (x * npens_ + pen) * ncov + cover; };
  run.cost.assign(static_cast<std::size_t>(nx * npens_ * ncov), inf);
  run.back.assign(run.cost.size(), Back{});

  // Cells right as the base has them, and the first that is not from each.
  std::vector<int> next_wrong(static_cast<std::size_t>(cols_ + 1), cols_);
  for (int c = cols_ - 1; c >= 0; --c)
    next_wrong[static_cast<std::size_t>(c)] =
        base_right(base, row, c) ? next_wrong[static_cast<std::size_t>(c + 1)] : c;
  auto first_wrong = [&](int x, int cover) {
    const Cover& k = run.covers[static_cast<std::size_t>(cover)];
    if (cover != 0 && x <= k.end) {
      const int blank_to = x + blanks_[static_cast<std::size_t>(k.bg)][static_cast<std::size_t>(x)];
      if (blank_to <= k.end) return blank_to;
      return next_wrong[static_cast<std::size_t>(k.end + 1)];
    }
    return next_wrong[static_cast<std::size_t>(x)];
  };
  // A cover that has been passed is gone, but an erase below is still news
  // for the rows after.
  auto passed = [&](int x, int cover) {
    const Cover& k = run.covers[static_cast<std::size_t>(cover)];
    return cover != 0 && !k.below && x > k.end ? 0 : cover;
  };
  auto relax = [&](int to, int cost, Back back) {
    if (cost < run.cost[static_cast<std::size_t>(to)]) {
      run.cost[static_cast<std::size_t>(to)] = cost;
      run.back[static_cast<std::size_t>(to)] = back;
    }
  };

  const int l0 = next_wrong[0];
  for (std::size_t m = 0; m < members.size(); ++m) {
    const Cross& s = inputs[static_cast<std::size_t>(members[m])];
    // The row's first column, which CR and CR LF reach for little, the
    // first wrong cell, and the runs of blanks before it an erase may
    // start from.
    std::vector<int> entries = run_starts_;
    entries.push_back(0);
    entries.push_back(l0);
    // CUD and VPA keep the column.
    if (s.at.known && !s.at.pending) entries.push_back(s.at.col - 1);
    for (int x : entries) {
      if (x > l0 || x >= cols_) continue;
      const int cost = s.cost + move_to(s.at, row + 1, x + 1, nullptr);
      relax(index(x, s.pen, 0), cost, Back{members[m], Enter, static_cast<std::int16_t>(x)});
    }
  }

  for (int x = 0; x < cols_; ++x) {
    for (int cover = 0; cover < ncov; ++cover) {
      for (int pen = 0; pen < npens_; ++pen) {
        const int from = index(x, pen, cover);
        const int cost = run.cost[static_cast<std::size_t>(from)];
        if (cost >= inf) continue;
        const auto ix = static_cast<std::size_t>(x);
        const int wrong = first_wrong(x, cover);
        // Moves right, to the first cell that is wrong or to a run of
        // blanks before it that an erase may start from.
        auto jump = [&](int y) {
          int step = std::min(csi_cost(y - x), csi_cost(y + 1));
          if (pen != unknown_pen_ && reach_[static_cast<std::size_t>(pen)][ix] >= y - x)
            step = std::min(step, bytes_before_[static_cast<std::size_t>(y)] - bytes_before_[ix]);
          relax(index(y, pen, passed(y, cover)), cost + step,
                Back{from, Jump, static_cast<std::int16_t>(y)});
        };
        if (wrong < cols_ && wrong > x) jump(wrong);
        for (int y : run_starts_)
          if (y > x && y < wrong) jump(y);
        // The cell written, in any pen that shows it, and with REP the like
        // cells after it.
        auto write = [&](int to_pen) {
          const int base_cost = cost + sgr_cost(pen, to_pen) + static_cast<int>(tglyph_[ix].size());
          relax(index(x + 1, to_pen, passed(x + 1, cover)), base_cost,
                Back{from, Write, static_cast<std::int16_t>(to_pen * 2)});
          const int repeats = same_[ix];
          if (options_.repeat && repeats >= 2)
            relax(index(x + 1 + repeats, to_pen, passed(x + 1 + repeats, cover)),
                  base_cost + csi_cost(repeats),
                  Back{from, Write, static_cast<std::int16_t>(to_pen * 2 + 1)});
        };
        if (tpen_[ix] >= 0) {
          write(tpen_[ix]);
          continue;
        }
        const int bg = tbg_[ix];
        for (int fg = 0; fg < nfg_; ++fg)
          for (int k = 0; k < 2; ++k) write(pen_of(fg, bg, k));
        // An erase from this blank in its background, further than the one
        // the row has.
        const Cover& now = run.covers[static_cast<std::size_t>(cover)];
        const int now_end = cover == 0 ? -1 : now.end;
        for (int to = 1; to < ncov; ++to) {
          const Cover& k = run.covers[static_cast<std::size_t>(to)];
          if (k.bg != bg || k.end < x || k.end <= now_end) continue;
          const int erase = k.below || k.end == cols_ - 1 ? 3 : csi_cost(k.end - x + 1);
          for (int fg = 0; fg < nfg_; ++fg)
            for (int blink = 0; blink < 2; ++blink) {
              const int to_pen = pen_of(fg, bg, blink);
              relax(index(x, to_pen, to), cost + sgr_cost(pen, to_pen) + erase,
                    Back{from, Erase, static_cast<std::int16_t>(to_pen)});
            }
        }
      }
    }
  }
  // The row is done wherever every cell from the cursor on is right; of the
  // ways to one place, pen and base below, the cheapest.
  std::map<std::tuple<int, int, int>, std::pair<int, int>> ends;
  for (int x = 0; x <= cols_; ++x)
    for (int cover = 0; cover < ncov; ++cover)
      for (int pen = 0; pen < npens_; ++pen) {
        const int at = index(x, pen, cover);
        const int cost = run.cost[static_cast<std::size_t>(at)];
        if (cost >= inf || (x < cols_ && first_wrong(x, cover) < cols_)) continue;
        const Cover& k = run.covers[static_cast<std::size_t>(cover)];
        const auto key = std::make_tuple(x, pen, cover != 0 && k.below ? 2 + k.bg : base);
        const auto found = ends.find(key);
        if (found == ends.end() || cost < found->second.first) ends[key] = {cost, at};
      }
  for (const auto& [key, value] : ends)
    run.ends.push_back(
        {std::get<0>(key), std::get<1>(key), std::get<2>(key), value.first, value.second});
  return run;
}

// The bytes of one row's drawing, from its entry to `state`.
std::string Search::row_bytes(const RowRun& run, int state, const std::vector<Cross>& inputs,
                              int* source) const {
  const int ncov = static_cast<int>(run.covers.size());
  auto decode = [&](int index, int& x, int& pen, int& cover) {
    cover = index % ncov;
    pen = index / ncov % npens_;
    x = index / ncov / npens_;
  };
  std::vector<int> path;
  for (int at = state;;) {
    path.push_back(at);
    const Back& b = run.back[static_cast<std::size_t>(at)];
    if (b.op == Enter) {
      *source = b.pred;
      break;
    }
    at = b.pred;
  }
  std::reverse(path.begin(), path.end());
  std::string out;
  {
    int x, pen, cover;
    decode(path[0], x, pen, cover);
    move_to(inputs[static_cast<std::size_t>(*source)].at, run.row + 1, x + 1, &out);
  }
  for (std::size_t i = 1; i < path.size(); ++i) {
    const Back& b = run.back[static_cast<std::size_t>(path[i])];
    int x, pen, cover, tx, tpen, tcover;
    decode(b.pred, x, pen, cover);
    decode(path[i], tx, tpen, tcover);
    const auto ix = static_cast<std::size_t>(x);
    switch (b.op) {
      case Jump: {
        const int y = tx;
        const int cuf = csi_cost(y - x), cha = csi_cost(y + 1);
        if (pen != unknown_pen_ && reach_[static_cast<std::size_t>(pen)][ix] >= y - x &&
            bytes_before_[static_cast<std::size_t>(y)] - bytes_before_[ix] < std::min(cuf, cha)) {
          for (int c = x; c < y; ++c) out += tglyph_[static_cast<std::size_t>(c)];
        } else if (cuf <= cha) {
          put_csi(out, y - x, 'C');
        } else {
          put_csi(out, y + 1, 'G');
        }
        break;
      }
      case Write: {
        out += sgr(pen, b.arg / 2);
        out += tglyph_[ix];
        if (b.arg % 2) put_csi(out, same_[ix], 'b');
        break;
      }
      case Erase: {
        out += sgr(pen, b.arg);
        const Cover& k = run.covers[static_cast<std::size_t>(tcover)];
        if (k.below)
          out += "\x1b[J";
        else if (k.end == cols_ - 1)
          out += "\x1b[K";
        else
          put_csi(out, k.end - x + 1, 'X');
        break;
      }
      case Enter: break;
    }
  }
  return out;
}

// A state that another reaches at no more than its own cost (a cursor
// position and a change of pen away) can go: whatever it could do, the
// other does for as little.
std::vector<Search::Cross> Search::prune(std::vector<Cross> states) const {
  const int furthest = cup_cost(rows_, cols_);
  std::map<int, std::vector<int>> best;  // base: the least cost of each pen
  for (const Cross& s : states) {
    auto& b = best[s.base];
    if (b.empty()) b.assign(static_cast<std::size_t>(npens_), inf);
    for (int q = 0; q < npens_; ++q) {
      const int change = q == unknown_pen_ ? 0 : sgr_cost(s.pen, q);
      b[static_cast<std::size_t>(q)] =
          std::min(b[static_cast<std::size_t>(q)], s.cost + change + furthest);
    }
  }
  std::vector<Cross> kept;
  for (const Cross& s : states)
    if (s.cost < best[s.base][static_cast<std::size_t>(s.pen)]) kept.push_back(s);
  return kept;
}

std::string Search::run() {
  std::string prefix;
  if (before_.cursor_visible && !after_.cursor_visible) prefix = "\x1b[?25l";

  std::vector<Cross> states;
  Cross start;
  start.at.known = before_.cursor_known;
  start.at.row = before_.row;
  start.at.col = before_.col;
  start.at.pending = before_.wrap_pending;
  start.pen = unknown_pen_;
  if (before_.pen) {
    const int fg = fg_index(before_.pen->fg), bg = bg_index(before_.pen->bg);
    start.pen = pen_of(fg, bg, before_.pen->blink ? 1 : 0);
  }
  start.base = before_.cells ? base_before : base_unknown;
  nodes_.push_back({-1, prefix});
  start.node = 0;
  states.push_back(start);
  if (!before_.cells) {
    // A screen not known is cleared, in any pen, or painted over.
    for (int q = 0; q < unknown_pen_; ++q) {
      Cross cleared = start;
      const std::string bytes = sgr(start.pen, q) + "\x1b[2J";
      cleared.pen = q;
      cleared.base = 2 + q / 2 % nbg_;
      cleared.cost = static_cast<int>(bytes.size());
      nodes_.push_back({0, bytes});
      cleared.node = static_cast<int>(nodes_.size()) - 1;
      states.push_back(cleared);
    }
    states = prune(std::move(states));
  }

  for (int row = 0; row < rows_; ++row) {
    prepare_row(row);
    std::map<int, std::vector<int>> by_base;
    for (std::size_t i = 0; i < states.size(); ++i)
      by_base[states[i].base].push_back(static_cast<int>(i));
    std::vector<Cross> next;
    std::vector<RowRun> runs;
    struct Ending {
      std::size_t run;
      int state;
    };
    std::vector<Ending> endings;  // beside each new state of `next` drawn here
    std::vector<int> ending_of;   // for each of next: index into endings, or -1
    for (const auto& [base, members] : by_base) {
      bool all_right = true;
      for (int c = 0; c < cols_ && all_right; ++c) all_right = base_right(base, row, c);
      if (all_right) {
        for (int i : members) {
          next.push_back(states[static_cast<std::size_t>(i)]);
          ending_of.push_back(-1);
        }
        continue;
      }
      runs.push_back(draw_row(row, base, states, members));
      const RowRun& run = runs.back();
      for (const RowEnd& end : run.ends) {
        Cross s;
        s.at = {true, row + 1, std::min(end.x + 1, cols_), end.x == cols_};
        s.pen = end.pen;
        s.base = end.base;
        s.cost = end.cost;
        next.push_back(s);
        ending_of.push_back(static_cast<int>(endings.size()));
        endings.push_back({runs.size() - 1, end.state});
      }
    }
    // Pruned, and only then given their bytes: each is marked with its
    // place here until then.
    std::vector<int> carried_node;
    for (std::size_t i = 0; i < next.size(); ++i) {
      carried_node.push_back(next[i].node);
      next[i].node = -2 - static_cast<int>(i);
    }
    std::vector<Cross> kept = prune(std::move(next));
    for (Cross& s : kept) {
      const int i = -2 - s.node;
      const int e = ending_of[static_cast<std::size_t>(i)];
      if (e < 0) {
        s.node = carried_node[static_cast<std::size_t>(i)];
        continue;
      }
      const Ending& ending = endings[static_cast<std::size_t>(e)];
      int source = -1;
      std::string bytes = row_bytes(runs[ending.run], ending.state, states, &source);
      nodes_.push_back({states[static_cast<std::size_t>(source)].node, std::move(bytes)});
      s.node = static_cast<int>(nodes_.size()) - 1;
    }
    states = std::move(kept);
  }

  int best = inf;
  const Cross* chosen = nullptr;
  std::string chosen_tail;
  for (const Cross& s : states) {
    std::string tail;
    if (after_.cursor_visible) {
      if (!s.at.known || s.at.row != after_.row || s.at.col != after_.col)
        move_to(s.at, after_.row, after_.col, &tail);
      if (!before_.cursor_visible || !prefix.empty()) tail += "\x1b[?25h";
    }
    const int cost = s.cost + static_cast<int>(tail.size());
    if (cost < best) {
      best = cost;
      chosen = &s;
      chosen_tail = tail;
    }
  }
  if (!chosen) throw std::logic_error("byte floor: no way found");
  std::vector<const std::string*> parts;
  for (int n = chosen->node; n >= 0; n = nodes_[static_cast<std::size_t>(n)].parent)
    parts.push_back(&nodes_[static_cast<std::size_t>(n)].bytes);
  std::string out;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) out += **it;
  return out + chosen_tail;
}

}  // namespace

bool looks_same(const EmulatorCell& a, const EmulatorCell& b) {
  const bool blank_a = blank_glyph(a.glyph), blank_b = blank_glyph(b.glyph);
  if (blank_a != blank_b || !(a.bg == b.bg) || a.decorated() != b.decorated()) return false;
  if (blank_a) return true;
  return a.glyph == b.glyph && a.fg == b.fg && a.blink == b.blink;
}

std::string floor_bytes(const TerminalBefore& before, const TerminalAfter& after,
                        FloorOptions options) {
  return Search(before, after, options).run();
}

ScreenCells cells_of(const LibvtermTerminal& terminal) {
  ScreenCells cells(static_cast<std::size_t>(terminal.rows()));
  for (int r = 1; r <= terminal.rows(); ++r)
    for (int c = 1; c <= terminal.cols(); ++c)
      cells[static_cast<std::size_t>(r - 1)].push_back(terminal.cell(r, c));
  return cells;
}

TerminalBefore terminal_before(std::string_view history) {
  LibvtermTerminal terminal;
  terminal.feed(history);
  TerminalBefore before;
  before.cells = cells_of(terminal);
  before.cursor_known = true;
  before.row = terminal.cursor_row();
  before.col = terminal.cursor_col();
  before.cursor_visible = terminal.cursor_visible();
  const EmulatorCell pen = terminal.pen();
  before.pen = FloorPen{pen.fg, pen.bg, pen.blink};
  if (before.col == terminal.cols()) {
    // libvterm keeps the wrap to itself: a glyph written now tells, once
    // everything else has been read.
    terminal.feed("Z");
    before.wrap_pending = terminal.cell(before.row, before.col).glyph != "Z";
  }
  return before;
}

TerminalAfter terminal_after(std::string_view history) {
  LibvtermTerminal terminal;
  terminal.feed(history);
  TerminalAfter after;
  after.cells = cells_of(terminal);
  after.cursor_visible = terminal.cursor_visible();
  after.row = terminal.cursor_row();
  after.col = terminal.cursor_col();
  return after;
}

std::string replay_difference(std::string_view history, std::string_view bytes,
                              const TerminalAfter& after) {
  LibvtermTerminal terminal;
  terminal.feed(history);
  terminal.feed(bytes);
  if (!terminal.unrecognised().empty())
    return "libvterm did not know " + terminal.unrecognised().front();
  for (int r = 1; r <= terminal.rows(); ++r)
    for (int c = 1; c <= terminal.cols(); ++c) {
      const EmulatorCell got = terminal.cell(r, c);
      const EmulatorCell& want =
          after.cells[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
      if (!looks_same(got, want))
        return "row " + std::to_string(r) + " column " + std::to_string(c) + ": '" + got.glyph +
               "' on " + got.bg.describe() + " in " + got.fg.describe() + ", not '" + want.glyph +
               "' on " + want.bg.describe() + " in " + want.fg.describe();
    }
  if (terminal.cursor_visible() != after.cursor_visible)
    return std::string("the cursor is ") + (terminal.cursor_visible() ? "shown" : "hidden");
  if (after.cursor_visible &&
      (terminal.cursor_row() != after.row || terminal.cursor_col() != after.col))
    return "the cursor stands at " + std::to_string(terminal.cursor_row()) + ";" +
           std::to_string(terminal.cursor_col());
  return {};
}

}  // namespace loramenu::testing
