/*
 * Judges captured terminal screens for the end-to-end menu tests and builds the options that start
 * the program in a given directory. Yes-or-no predicates read single cells or the cursor, and the
 * wait functions hand them to the session as the condition to wait for. The picture and text
 * comparisons share one routine that turns each cell into a string and sets the result against a
 * block of expected lines. Failures carry a dump of the screen. Nothing is kept between calls, and
 * screen rows and columns count from 1.
 */
#include "e2e/menu_screen_checks.hpp"

#include <vector>

namespace loramenu::testing {

namespace {

std::vector<std::string> lines_of(std::string_view block) {
  // One leading newline is dropped so that a raw string can start its picture on the line below
  // the opening quote. A closing newline adds no line either: "\nab\ncd\n" gives "ab" and "cd",
  // and "\n" alone gives none.
  if (!block.empty() && block.front() == '\n') block.remove_prefix(1);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < block.size()) {
    const std::size_t end = block.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(block.substr(start));
      break;
    }
    lines.emplace_back(block.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

::testing::AssertionResult compare_region(const Screen& s, int first_row, int first_col,
                                          const std::function<std::string(const Cell&)>& cell_text,
                                          std::string_view block, const char* what) {
  const std::vector<std::string> expected = lines_of(block);
  std::string report;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const int row = first_row + static_cast<int>(i);
    std::string actual;
    // Each row is compared only as far as its expected line reaches, so cells to the right of a
    // short line go unchecked. The width is counted in bytes, one to a cell, which suits ASCII
    // blocks.
    for (int c = 0; c < static_cast<int>(expected[i].size()); ++c) {
      const int col = first_col + c;
      // The bounds are tested before the cell is read; a position off the screen shows as ~ in the
      // report.
      actual += row <= s.rows() && col <= s.cols() ? cell_text(s.at(row, col)) : "~";
    }
    if (actual != expected[i])
      report += "row " + std::to_string(row) + "\n  expected |" + expected[i] + "|\n  actual   |" +
                actual + "|\n";
  }
  if (report.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << " differs from column " << first_col << " on:\n"
                                       << report << s.dump();
}

}  // namespace

SessionOptions program_in(const std::filesystem::path& dir, std::string_view before,
                          std::string_view after) {
  SessionOptions options;
  // Only the program's path is quoted; the text before and after it reaches the shell as it
  // stands, so redirections and assignments work there.
  options.command = std::string(before) + shell_quote(LORAMENU_BINARY) + std::string(after);
  options.working_dir = dir;
  return options;
}

SessionOptions program_in(const TempDir& dir, std::string_view before, std::string_view after) {
  return program_in(dir.path(), before, after);
}

bool highlighted(const Screen& s, int slot) {
  const Cell& cell = s.at(slot_row(slot), 2);
  return cell.fg == 15 && cell.bg == 4 && !cell.blink;
}

bool slot_normal(const Screen& s, int slot) {
  const Cell& cell = s.at(slot_row(slot), 2);
  return cell.fg == 7 && cell.bg == 4 && !cell.blink;
}

bool menu_waits_on(const Screen& s, int slot) {
  // Both neighbours must be back in the normal colour, so a half-drawn move does not pass. Adding
  // 7 steps back one slot without a negative remainder: slot 0 checks 7 and 1.
  return s.at(25, 80).bg == 0 && !s.cursor_visible && highlighted(s, slot) &&
         slot_normal(s, (slot + 7) % 8) && slot_normal(s, (slot + 1) % 8);
}

::testing::AssertionResult wait_menu_on(TmuxSession& session, int slot) {
  return session.wait_until([slot](const Screen& s) { return menu_waits_on(s, slot); },
                            "the menu on slot " + std::to_string(slot));
}

bool waits_at(const Screen& s, int row, int col) {
  return s.cursor_visible && s.cursor_row == row && s.cursor_col == col;
}

::testing::AssertionResult wait_prompt(TmuxSession& session, int row, int col) {
  return session.wait_until(
      [row, col](const Screen& s) { return waits_at(s, row, col); },
      "a prompt waiting at row " + std::to_string(row) + " column " + std::to_string(col));
}

::testing::AssertionResult region_matches(const Screen& s, int first_row, int first_col,
                                          const std::function<char(const Cell&)>& letter,
                                          std::string_view block) {
  return compare_region(
      s, first_row, first_col, [&letter](const Cell& c) { return std::string(1, letter(c)); },
      block, "picture");
}

::testing::AssertionResult region_text(const Screen& s, int first_row, int first_col,
                                       std::string_view block) {
  return compare_region(
      s, first_row, first_col, [](const Cell& c) { return c.glyph; }, block, "text");
}

char fg_letter(const Cell& cell) { return cell.blank() ? '-' : colour_letter(cell.fg); }
char bg_letter(const Cell& cell) { return colour_letter(cell.bg); }
char blink_letter(const Cell& cell) { return cell.blank() ? '-' : cell.blink ? 'B' : '.'; }

bool same_cell(const Cell& a, const Cell& b) {
  // Foreground and blink count only where a glyph makes them visible; the background counts even
  // on a blank.
  return a.glyph == b.glyph && a.bg == b.bg && (a.blank() || (a.fg == b.fg && a.blink == b.blink));
}

std::string describe_cell(const Cell& cell) {
  return "'" + cell.glyph + "' " + std::to_string(cell.fg) + " on " + std::to_string(cell.bg) +
         (cell.blink ? " blinking" : "");
}

// Stops at the first cell that differs and describes it; an empty string means the span matches.
std::string span_difference(const Screen& s, int row, int col, std::string_view text, int fg,
                            int bg, bool blink) {
  for (int i = 0; i < static_cast<int>(text.size()); ++i) {
    const Cell& cell = s.at(row, col + i);
    const std::string want(1, text[static_cast<std::size_t>(i)]);
    const bool seen_alike = cell.blank() || (cell.fg == fg && cell.blink == blink);
    if (cell.glyph != want || cell.bg != bg || !seen_alike)
      return "at row " + std::to_string(row) + " column " + std::to_string(col + i) +
             ": expected '" + want + "' " + std::to_string(fg) + " on " + std::to_string(bg) +
             (blink ? " blinking" : "") + ", found " + describe_cell(cell) + "\n";
  }
  return {};
}

::testing::AssertionResult span_is(const Screen& s, int row, int col, std::string_view text, int fg,
                                   int bg, bool blink) {
  const std::string difference = span_difference(s, row, col, text, fg, bg, blink);
  if (difference.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << difference << s.dump();
}

// Lists runs of differing cells as row:first-last, parted by spaces: columns 2 to 5 of row 10 give
// "10:2-5".
std::string changed_cells(const Screen& before, const Screen& after) {
  std::string list;
  for (int r = 1; r <= before.rows() && r <= after.rows(); ++r) {
    int run_start = 0;
    // One column past the edge is visited, where nothing differs, so that a run reaching the last
    // column is still closed.
    for (int c = 1; c <= before.cols() + 1; ++c) {
      bool differs = false;
      if (c <= before.cols() && c <= after.cols()) {
        differs = !same_cell(before.at(r, c), after.at(r, c));
      }
      if (differs && run_start == 0) run_start = c;
      if (!differs && run_start != 0) {
        list += (list.empty() ? "" : " ") + std::to_string(r) + ":" + std::to_string(run_start) +
                "-" + std::to_string(c - 1);
        run_start = 0;
      }
    }
  }
  return list;
}

}  // namespace loramenu::testing
