// The screen on the terminals people have: an 80 x 24 one, which shows rows
// 1 to 24 of the 80 x 25 screen, and one that says it takes 24-bit colour,
// which gets the VGA's own colours. Each is held cell for cell against the
// same program on an 80 x 25 terminal of the 16 ANSI colours, at the menu,
// a page of the manual and the about panel.
#include <functional>
#include <string>
#include <vector>

#include "e2e/action_screens.hpp"
#include "e2e/menu_screen_checks.hpp"
#include "e2e/tmux_driver.hpp"
#include "support/output_rule.hpp"

namespace loramenu::testing {
namespace {

using actions::sample_collection;

// The places both programs are taken to, in turn, and how each shows it is
// there; none looks at row 25, which an 80 x 24 terminal does not have.
struct Stop {
  const char* name;
  std::vector<std::string> keys;
  std::function<bool(const Screen&)> reached;
};

bool menu_on(const Screen& s, int slot) {
  return highlighted(s, slot) && !s.cursor_visible && s.text_at(23, 6, 7) == "VANTOLA" &&
         s.text_at(10, 2, 15) == "Read the manual";
}

const std::vector<Stop> stops = {
    {"the menu", {}, [](const Screen& s) { return menu_on(s, 0); }},
    {"a page of the manual",
     {"Enter"},
     [](const Screen& s) {
       return s.text_at(6, 34, 13) == "DOCUMENTATION" && s.text_at(23, 1, 6) == " Hit C" &&
              !s.cursor_visible;
     }},
    {"the second page", {"C"}, [](const Screen& s) { return s.text_at(23, 1, 6) == " Hit C"; }},
    {"the menu again", {"q"}, [](const Screen& s) { return menu_on(s, 0); }},
    {"slot 7", {"Up"}, [](const Screen& s) { return menu_on(s, 7); }},
    {"the about panel", {"Enter"}, [](const Screen& s) { return waits_at(s, 21, 55); }},
};

// Rows 1 to rows of two screens alike as a person sees them, the cursor too.
::testing::AssertionResult same_rows(const Screen& expected, const Screen& actual, int rows) {
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= 80; ++c)
      if (!same_cell(expected.at(r, c), actual.at(r, c)))
        return ::testing::AssertionFailure() << "row " << r << " column " << c << ": expected "
                                             << describe_cell(expected.at(r, c)) << ", shown "
                                             << describe_cell(actual.at(r, c)) << "\nexpected:\n"
                                             << expected.dump() << "shown:\n"
                                             << actual.dump();
  if (expected.cursor_visible != actual.cursor_visible ||
      (expected.cursor_visible &&
       (expected.cursor_row != actual.cursor_row || expected.cursor_col != actual.cursor_col)))
    return ::testing::AssertionFailure() << "the cursor differs\nexpected:\n"
                                         << expected.dump() << "shown:\n"
                                         << actual.dump();
  return ::testing::AssertionSuccess();
}

// Takes both programs through the stops and compares them at each.
template <typename Compare>
void walk_both(TmuxSession& reference, TmuxSession& other, Compare compare) {
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.name);
    for (const std::string& key : stop.keys) {
      reference.send_keys(key);
      other.send_keys(key);
    }
    ASSERT_TRUE(reference.wait_until(stop.reached, stop.name));
    ASSERT_TRUE(other.wait_until(stop.reached, stop.name));
    compare(reference.capture(), other.capture());
  }
}

SessionOptions sample(int rows, std::vector<std::pair<std::string, std::string>> environment = {}) {
  SessionOptions options = program_in(sample_collection);
  options.rows = rows;
  options.environment = std::move(environment);
  options.record_output = true;
  return options;
}

TEST(ScreenEndToEnd, AnEightyByTwentyFourTerminalShowsRowsOneToTwentyFour) {
  TmuxSession full(sample(25));
  TmuxSession short_one(sample(24));
  walk_both(full, short_one, [](const Screen& expected, const Screen& shown) {
    ASSERT_EQ(shown.rows(), 24);
    EXPECT_TRUE(same_rows(expected, shown, 24));
  });
  // Out through the exit entry: the exit screen too, and the terminal
  // given back.
  for (TmuxSession* session : {&full, &short_one}) {
    session->send_keys("Enter");
    ASSERT_TRUE(session->wait_until([](const Screen& s) { return menu_on(s, 0); }, "the menu"));
    for (int slot : {7, 6}) {
      session->send_keys("Up");
      ASSERT_TRUE(session->wait_until([slot](const Screen& s) { return menu_on(s, slot); },
                                      "slot " + std::to_string(slot)));
    }
    session->send_keys("Enter");
    ASSERT_EQ(session->wait_exit(), 0);
  }
  EXPECT_TRUE(same_rows(full.capture(), short_one.capture(), 24));
  EXPECT_TRUE(short_one.modes_restored());
  EXPECT_EQ(short_one.stty_after(), short_one.stty_before());
  // Nothing was drawn where the terminal has no row.
  EXPECT_TRUE(follows_output_rule(short_one.output_bytes()));
  EXPECT_EQ(short_one.output_bytes().find("\x1b[25;"), std::string::npos);
}

// The colour parameters of the SGR sequences in bytes that are 16-colour
// ones (30-37, 40-47, 90-97).
std::vector<std::string> ansi_colours_sent(const std::string& bytes) {
  std::vector<std::string> found;
  for (std::size_t at = 0; at < bytes.size();) {
    const OutputPiece piece = next_piece(std::string_view(bytes).substr(at));
    at += piece.bytes.size();
    if (piece.kind != PieceKind::Colours) continue;
    std::string_view parameters = piece.parameters;
    for (std::size_t i = 0; i < parameters.size();) {
      std::size_t end = parameters.find(';', i);
      if (end == std::string_view::npos) end = parameters.size();
      const std::string part(parameters.substr(i, end - i));
      if (part == "38" || part == "48") {
        // 2;R;G;B follow.
        for (int skip = 0; skip < 4 && end < parameters.size(); ++skip)
          end = std::min(parameters.size(), parameters.find(';', end + 1));
      } else if (part.size() == 2 && (part[0] == '3' || part[0] == '4' || part[0] == '9')) {
        found.push_back(part);
      }
      i = end + 1;
    }
  }
  return found;
}

class TwentyFourBit : public ::testing::TestWithParam<const char*> {};

TEST_P(TwentyFourBit, GivesTheVgaValuesCellForCell) {
  TmuxSession ansi(sample(25));
  TmuxSession rgb(sample(25, {{"COLORTERM", GetParam()}}));
  walk_both(ansi, rgb, [](const Screen& expected, const Screen& shown) {
    EXPECT_TRUE(same_rows(expected, shown, 25));
    // tmux keeps the colours as sent: every background in RGB, every
    // glyph's foreground too; in the other pane none.
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        const Cell& cell = shown.at(r, c);
        ASSERT_TRUE(cell.bg_rgb && (cell.blank() || cell.fg_rgb))
            << "row " << r << " column " << c << "\n"
            << shown.dump();
        ASSERT_FALSE(expected.at(r, c).bg_rgb || expected.at(r, c).fg_rgb);
      }
  });
  EXPECT_EQ(ansi_colours_sent(rgb.output_bytes()), std::vector<std::string>{});
  EXPECT_TRUE(follows_output_rule(rgb.output_bytes()));
  EXPECT_NE(ansi_colours_sent(ansi.output_bytes()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(ScreenEndToEnd, TwentyFourBit, ::testing::Values("truecolor", "24bit"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param);
                         });

// Without colours, the screen as a PC monochrome display shows it: where
// the colour screen has a bright glyph, a bold one; where it has a
// background other than black, reverse video; never a colour. So the
// highlight (bright on red) is bold reverse and the other names (grey on
// red) reverse alone.
struct Monochrome {
  const char* name;
  std::vector<std::pair<std::string, std::string>> environment;
};

void PrintTo(const Monochrome& m, std::ostream* out) { *out << m.name; }

class MonochromeScreen : public ::testing::TestWithParam<Monochrome> {};

TEST_P(MonochromeScreen, IsBoldWhereBrightAndReverseWhereColoured) {
  TmuxSession colour(sample(25));
  TmuxSession mono(sample(25, GetParam().environment));
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.name);
    for (const std::string& key : stop.keys) {
      colour.send_keys(key);
      mono.send_keys(key);
    }
    ASSERT_TRUE(colour.wait_until(stop.reached, stop.name));
    const Screen expected = colour.capture();
    // The stops tell the places by their colours: here the glyphs tell.
    auto same_glyphs = [&expected](const Screen& s) {
      for (int r = 1; r <= 25; ++r)
        if (s.text_at(r, 1, 80) != expected.text_at(r, 1, 80)) return false;
      return s.cursor_visible == expected.cursor_visible;
    };
    ASSERT_TRUE(mono.wait_until(same_glyphs, stop.name));
    const Screen shown = mono.capture();
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        const Cell& want = expected.at(r, c);
        const Cell& cell = shown.at(r, c);
        const bool coloured = want.bg > 0;
        ASSERT_TRUE(cell.glyph == want.glyph && cell.fg == -1 && cell.bg == -1 &&
                    cell.reverse == coloured &&
                    (cell.blank() || (cell.bold == (want.fg >= 8) && cell.blink == want.blink)))
            << "row " << r << " column " << c << ": colour " << describe_cell(want)
            << ", monochrome " << describe_cell(cell) << (cell.bold ? " bold" : "")
            << (cell.reverse ? " reverse" : "") << "\n"
            << shown.dump();
      }
  }
  EXPECT_TRUE(follows_output_rule(mono.output_bytes()));
  EXPECT_EQ(ansi_colours_sent(mono.output_bytes()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    ScreenEndToEnd, MonochromeScreen,
    ::testing::Values(Monochrome{"NoColor", {{"NO_COLOR", "1"}}},
                      Monochrome{"NoColorEmpty", {{"NO_COLOR", ""}, {"COLORTERM", "truecolor"}}},
                      Monochrome{"Vt100", {{"TERM", "vt100"}}}),
    [](const ::testing::TestParamInfo<Monochrome>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace loramenu::testing
