// The text viewer with the real program in an 80 x 25 pane: pages of sixteen
// lines under the title bar, the keys at the prompt, what a file's bytes look
// like on a real terminal (and that none of them reaches it as a control),
// and the error panel for the names that cannot be opened.
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/action_screens.hpp"
#include "e2e/tmux_driver.hpp"
#include "support/output_rule.hpp"

namespace loramenu::testing {
namespace {

using namespace actions;
using namespace std::string_literals;

const std::string documentation_bar = std::string(33, ' ') + "DOCUMENTATION" + std::string(34, ' ');
const std::string listing_bar = std::string(32, ' ') + "LISTING OF FILES" + std::string(32, ' ');
constexpr std::string_view page_prompt = " Hit C to continue... Q to quit... ";

// Code page 437 as a PC shows it, 32 codes a row; 0 and 255 blank.
// clang-format off
constexpr const char* cp437_rows[8] = {
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼",
    " !\"#$%&'()*+,-./0123456789:;<=>?",
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_",
    "`abcdefghijklmnopqrstuvwxyz{|}~⌂",
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ",
    "áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",
    "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ",
};
// clang-format on

std::vector<std::string> glyph_table() {
  std::vector<std::string> glyphs;
  for (const char* row : cp437_rows) {
    const std::string_view text(row);
    for (std::size_t i = 0; i < text.size();) {
      std::size_t length = 1;
      const auto lead = static_cast<unsigned char>(text[i]);
      if (lead >= 0xf0)
        length = 4;
      else if (lead >= 0xe0)
        length = 3;
      else if (lead >= 0xc0)
        length = 2;
      glyphs.emplace_back(text.substr(i, length));
      i += length;
    }
  }
  if (glyphs.size() != 256) throw std::logic_error("the glyph table needs 256 entries");
  return glyphs;
}

const std::string& glyph(unsigned char code) {
  static const std::vector<std::string> glyphs = glyph_table();
  return glyphs.at(code);
}

// The screen rows one file line takes: every byte its glyph, NUL dropped on
// reading, BEL a beep, TAB spaces to the next stop of eight, 80 cells a row.
// Lines holding the other codes that move the cursor are not for this.
std::vector<std::string> rows_of(std::string_view line) {
  std::vector<std::string> cells;
  for (const char ch : line) {
    const auto code = static_cast<unsigned char>(ch);
    if (code == 0 || code == 7) continue;
    if (code == 9) {
      do cells.emplace_back(" ");
      while (cells.size() % 80 % 8 != 0);
      continue;
    }
    EXPECT_FALSE((code >= 10 && code <= 13) || (code >= 28 && code <= 31))
        << "code " << int{code} << " moves the cursor";
    cells.push_back(glyph(code));
  }
  std::vector<std::string> rows(1);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0 && i % 80 == 0) rows.emplace_back();
    rows.back() += cells[i];
  }
  return rows;
}

// Rows 7 to 22 showing these file lines.
std::string page_block(const std::vector<std::string>& lines) {
  std::vector<std::string> rows;
  for (const std::string& line : lines)
    for (std::string& row : rows_of(line)) rows.push_back(std::move(row));
  EXPECT_LE(rows.size(), 16u) << "the page would run into the prompt";
  rows.resize(16);
  std::string block;
  for (const std::string& row : rows) block += "\n" + row;
  return block;
}

std::vector<std::string> numbered_lines(int first, int last) {
  std::vector<std::string> lines;
  for (int i = first; i <= last; ++i)
    lines.push_back("Line " + std::string(i < 10 ? "0" : "") + std::to_string(i));
  return lines;
}

std::string file_of(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A page waiting for its key: the title bar, the prompt, the cursor hidden,
// rows 7 to 22 as the block has them.
::testing::AssertionResult wait_for_page(TmuxSession& session, const std::string& bar,
                                         const std::string& block) {
  const ::testing::AssertionResult shown = session.wait_until(
      [&](const Screen& s) {
        return s.row_text(6) == bar && s.text_at(23, 1, 35) == page_prompt && !s.cursor_visible &&
               rows_match(s, 7, block);
      },
      "the page");
  if (shown) return shown;
  return ::testing::AssertionFailure()
         << rows_match(session.capture(), 7, block).message() << shown.message();
}

// The layout of a page: the banner as the menu had it, the title bar, the
// text in 7 on 0, the blinking prompt, the cursor hidden.
void expect_page_frame(const Screen& page, const Screen& menu, const std::string& bar) {
  EXPECT_TRUE(screens_match(page, menu, 1, 5));
  EXPECT_TRUE(span_is(page, 6, 1, bar, 15, 4));
  EXPECT_TRUE(span_is(page, 23, 1, page_prompt, 15, 4, true));
  std::string background;
  for (int r = 7; r <= 25; ++r)
    background +=
        "\n" + (r == 23 ? std::string(35, 'r') + std::string(45, 'k') : std::string(80, 'k'));
  EXPECT_TRUE(picture_matches(page, 7, Layer::Background, background));
  EXPECT_FALSE(page.cursor_visible);
}

struct Viewing {
  TempDir dir;
  std::unique_ptr<TmuxSession> session;
  Screen menu;

  // One entry of the kind on the file.
  explicit Viewing(const std::string& argument, const std::string& kind = "2") {
    dir.write_file("LORAMENU.CMD", command_file({"View," + argument + "," + kind}));
  }
  void start(bool record_output = false) {
    SessionOptions options = program_using_sh(dir);
    options.record_output = record_output;
    session = std::make_unique<TmuxSession>(options);
    menu = start_menu(*session);
  }
  ::testing::AssertionResult back_at_menu() {
    return wait_for_screen(*session, menu, "the rebuilt menu on slot 0");
  }
};

TEST(ViewerEndToEnd, AFileOfSixteenLinesThenAnEmptyPage) {
  Viewing v("SIXTEEN.DOC");
  v.dir.write_file("SIXTEEN.DOC", file_of(numbered_lines(1, 16)));
  v.start();
  v.session->send_keys("Enter");
  ASSERT_TRUE(wait_for_page(*v.session, documentation_bar, page_block(numbered_lines(1, 16))));
  expect_page_frame(v.session->capture(), v.menu, documentation_bar);

  v.session->send_keys("C");
  ASSERT_TRUE(wait_for_page(*v.session, documentation_bar, page_block({})));
  v.session->send_keys("x");
  EXPECT_TRUE(v.back_at_menu());
}

TEST(ViewerEndToEnd, SeventeenLinesGiveASecondPageOfOneUnderTheListingTitle) {
  Viewing v("LIST.LST", "3");
  v.dir.write_file("LIST.LST", file_of(numbered_lines(1, 17)));
  v.start();
  v.session->send_keys("Enter");
  ASSERT_TRUE(wait_for_page(*v.session, listing_bar, page_block(numbered_lines(1, 16))));
  expect_page_frame(v.session->capture(), v.menu, listing_bar);

  v.session->send_keys("C");
  ASSERT_TRUE(wait_for_page(*v.session, listing_bar, page_block({"Line 17"})));
  v.session->send_keys("Q");
  EXPECT_TRUE(v.back_at_menu());
}

TEST(ViewerEndToEnd, NothingToShowGivesABlankPageAndAnyKeyReturns) {
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "a FIFO nobody writes to" : "an empty file");
    Viewing v("EMPTY.DOC");
    if (fifo)
      ASSERT_EQ(mkfifo((v.dir.path() / "EMPTY.DOC").c_str(), 0600), 0);
    else
      v.dir.write_file("EMPTY.DOC", "");
    v.start();
    v.session->send_keys("Enter");
    ASSERT_TRUE(wait_for_page(*v.session, documentation_bar, page_block({})));
    expect_page_frame(v.session->capture(), v.menu, documentation_bar);
    v.session->send_keys("x");
    EXPECT_TRUE(v.back_at_menu());
  }
}

TEST(ViewerEndToEnd, QuitsOnQAndqTurnsThePageOnAnyOtherKey) {
  struct Case {
    const char* key;
    bool quits;
  };
  for (const Case& c : {Case{"Q", true}, Case{"q", true}, Case{"C", false}, Case{"c", false},
                        Case{"x", false}, Case{"Enter", false}, Case{"Space", false}}) {
    SCOPED_TRACE(c.key);
    Viewing v("TWENTY.DOC");
    v.dir.write_file("TWENTY.DOC", file_of(numbered_lines(1, 20)));
    v.start();
    v.session->send_keys("Enter");
    ASSERT_TRUE(wait_for_page(*v.session, documentation_bar, page_block(numbered_lines(1, 16))));
    v.session->send_keys(c.key);
    if (!c.quits) {
      ASSERT_TRUE(wait_for_page(*v.session, documentation_bar, page_block(numbered_lines(17, 20))));
      v.session->send_keys("q");
    }
    EXPECT_TRUE(v.back_at_menu());
  }
}

TEST(ViewerEndToEnd, ALinuxTextPagesSixteenLinesAtATime) {
  Viewing v("LINUX.TXT");
  std::string text;
  for (const std::string& line : numbered_lines(1, 20)) text += line + "\n";
  v.dir.write_file("LINUX.TXT", text);
  v.start();
  v.session->send_keys("Enter");
  ASSERT_TRUE(wait_for_page(*v.session, documentation_bar, page_block(numbered_lines(1, 16))));
  v.session->send_keys("C");
  ASSERT_TRUE(wait_for_page(*v.session, documentation_bar, page_block(numbered_lines(17, 20))));
  v.session->send_keys("x");
  EXPECT_TRUE(v.back_at_menu());
}

TEST(ViewerEndToEnd, Utf8NamesAndDocumentsAreShownThroughThePcCells) {
  // Café, a double bar and a euro sign, which has no cell: in the menu and
  // in the document alike they are the PC's é (130), ═ (205) and the
  // stand-in ■ (254).
  const std::string utf8 = "Caf\xc3\xa9 \xe2\x95\x90 \xe2\x82\xac";
  const std::string cells = "Caf\x82 \xcd \xfe";
  TempDir dir;
  dir.write_file("LORAMENU.CMD", command_file({utf8 + ",UTF8.TXT,2"}));
  dir.write_file("UTF8.TXT", utf8 + "\n\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 cr\xc3\xa8me\n");
  TmuxSession session(program_using_sh(dir));
  const Screen menu = start_menu(session);
  EXPECT_EQ(menu.text_at(slot_row(0), 2, 8), "Café ═ ■");
  session.send_keys("Enter");
  ASSERT_TRUE(wait_for_page(session, documentation_bar,
                            page_block({cells,
                                        "\xc9\xcd\xbb cr\x8a"
                                        "me"})));
  session.send_keys("q");
  EXPECT_TRUE(wait_for_screen(session, menu, "the rebuilt menu on slot 0"));
}

TEST(ViewerEndToEnd, ALineOfTwoHundredCharactersTakesThreeRows) {
  std::string digits;
  while (digits.size() < 200) digits += "0123456789";
  Viewing v("LONG.DOC");
  v.dir.write_file("LONG.DOC", file_of({digits, "after"}));
  v.start();
  v.session->send_keys("Enter");
  ASSERT_TRUE(wait_for_page(*v.session, documentation_bar,
                            "\n" + digits.substr(0, 80) + "\n" + digits.substr(80, 80) + "\n" +
                                digits.substr(160) + "\nafter" + std::string(13, '\n')));
  v.session->send_keys("q");
  EXPECT_TRUE(v.back_at_menu());
}

TEST(ViewerEndToEnd, HostileBytesAreShownAsGlyphsAndNeverReachTheTerminal) {
  std::string all_bytes;
  for (int code = 0; code < 256; ++code)
    if (code != 7 && (code < 9 || code > 13) && code != 26 && (code < 28 || code > 31))
      all_bytes += static_cast<char>(code);
  const std::vector<std::string> lines = {
      "OSC: \x1b]52;c;SGVsbG8=\x07 \x1b]2;PWNED\x07 \x1b]0;PWNED\x1b\\ \x1b]8;;http://x\x1b\\t"
      "\x1b]8;;\x1b\\",
      "CSI: \x1b[2J\x1b[H \x1b#8 \x1b"
      "c \x1b[?1049h \x1b[?25l \x1b[?1000h \x1b(0qqq \x0eqqq\x0f",
      "Queries: \x1b[c \x1b[6n \x1bZ \x1b[>c \x1b[21t \x1bP$qm\x1b\\",
      "C1: \x9b"
      "2J \x9d"
      "0;x\x07 \xc2\x9b"
      "2J \xc2\x9d"
      "0;x\x07",
      "\x1b]2;never-terminated",
      "\x1b[" +
          [] {
            std::string params;
            for (int i = 0; i < 100; ++i) params += "1;";
            return params;
          }() +
          "m",
      "Controls: |\0|\x07|\x08|\t|\x7f|\xff|"s,
      all_bytes,
  };
  // Nothing after the end-of-data mark is shown, nor beeped.
  Viewing v("HOSTILE.DOC");
  v.dir.write_file("HOSTILE.DOC", file_of(lines) +
                                      "\x1a\x07"
                                      "AFTER THE END\r\n");
  v.start(/*record_output=*/true);
  TmuxSession& session = *v.session;
  session.tmux({"set", "-g", "set-clipboard", "on"});
  const std::string title = session.tmux({"display-message", "-p", "#{pane_title}"});
  const ModeFlags modes_before = session.mode_flags();

  session.send_keys("Enter");
  ASSERT_TRUE(wait_for_page(session, documentation_bar, page_block(lines)));
  expect_page_frame(session.capture(), v.menu, documentation_bar);
  EXPECT_EQ(session.mode_flags().raw, modes_before.raw);
  EXPECT_EQ(session.tmux({"display-message", "-p", "#{pane_title}"}), title);
  EXPECT_EQ(session.tmux({"list-buffers"}), "");

  session.send_keys("q");
  ASSERT_TRUE(v.back_at_menu());
  ASSERT_TRUE(move_to_slot(session, 6));
  session.send_keys("Enter");
  ASSERT_EQ(session.wait_exit(), 0);

  const std::string out = session.output_bytes();
  ASSERT_FALSE(out.empty());
  EXPECT_TRUE(follows_output_rule(out));
  const OutputScan scan = scan_output(out);
  EXPECT_EQ(scan.bells, 1)
      << "one bell for the page that held the five BELs before the end-of-data mark";
  // The one clear at start; a clear from the file would be a second.
  EXPECT_EQ(scan.clears, 1);
  EXPECT_EQ(scan.modes_resets, 0) << "no command ran, so nothing was put back after one";
  EXPECT_EQ(session.tmux({"list-buffers"}), "");
}

TEST(ViewerEndToEnd, TheSampleManualShowsItsBoxDrawingAsThePcDoes) {
  const std::vector<std::vector<std::string>> pages = sample_manual_pages();
  TmuxSession session(program_in(sample_collection));
  const Screen menu = start_menu(session);
  ASSERT_EQ(menu.text_at(10, 2, 15), "Read the manual");
  session.send_keys("Enter");
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    ASSERT_TRUE(wait_for_page(session, documentation_bar, page_block(pages[i])));
    session.send_keys("C");
  }
  // The manual is a whole number of pages or not: either way one more key
  // after the last page with text, at the end prompt or at an empty page.
  if (pages.back().size() == 16) {
    ASSERT_TRUE(wait_for_page(session, documentation_bar, page_block({})));
    session.send_keys("C");
  }
  EXPECT_TRUE(wait_for_screen(session, menu, "the rebuilt menu on slot 0"));
}

TEST(ViewerEndToEnd, ALongHostNameIsReachedByItsShortAlias) {
  Viewing v("INSTAL~1.TXT");
  v.dir.write_file("installation-notes.txt", file_of({"The notes"}));
  v.dir.write_file("installation-guide.txt", file_of({"The guide"}));
  v.start();
  v.session->send_keys("Enter");
  ASSERT_TRUE(wait_for_page(*v.session, documentation_bar, page_block({"The guide"})));
  v.session->send_keys("q");
  EXPECT_TRUE(v.back_at_menu());
}

TEST(ViewerEndToEnd, AMissingFileGivesTheErrorPanelThenTheMenuWithItsFooter) {
  Viewing v("NOFILE.DOC");
  v.start();
  v.session->send_keys("Enter");
  ASSERT_TRUE(wait_for_error_panel(*v.session, 53, 5050, file_lines));
  // The panel stands in the viewer's cleared window, under its title bar.
  const Screen panel = v.session->capture();
  EXPECT_TRUE(screens_match(panel, v.menu, 1, 5));
  EXPECT_TRUE(span_is(panel, 6, 1, documentation_bar, 15, 4));
  EXPECT_TRUE(rows_match(panel, 22, "\n\n\n\n"));
  EXPECT_EQ(panel.text_at(7, 1, 19), std::string(19, ' ')) << panel.dump();

  // RETURN: the title bar goes, the footer is drawn again, the table is
  // read again and the menu is back on slot 0, exactly as at start.
  v.session->send_keys("Enter");
  EXPECT_TRUE(v.back_at_menu());
}

TEST(ViewerEndToEnd, NamesThatCannotBeReadGiveTheirErrorNumbers) {
  struct Case {
    const char* argument;
    int number;
    int location;
    const MessageLines* lines;
  };
  // One collection, one slot each, in this order: the empty name comes after
  // a failure that showed the file set, whose lines must not stay.
  const Case cases[] = {
      {"LPT1:", 54, 5050, &other_lines}, {"PIPE:", 68, 5050, &disk_lines},
      {"KYBD:", 5, 5110, &other_lines},  {"FOLDER", 75, 5050, &file_lines},
      {"*.DOC", 64, 5050, &file_lines},  {"", 52, 5050, &other_lines},
  };
  TempDir dir;
  dir.make_dir("FOLDER");
  std::vector<std::string> records;
  for (const Case& c : cases) records.push_back(std::string("View,") + c.argument + ",2");
  dir.write_file("LORAMENU.CMD", command_file(records));
  TmuxSession session(program_using_sh(dir));
  const Screen menu = start_menu(session);

  for (int slot = 0; slot < static_cast<int>(std::size(cases)); ++slot) {
    const Case& c = cases[slot];
    SCOPED_TRACE(std::string("argument \"") + c.argument + "\"");
    ASSERT_TRUE(move_to_slot(session, slot));
    session.send_keys("Enter");
    ASSERT_TRUE(wait_for_error_panel(session, c.number, c.location, *c.lines));
    session.send_keys("Enter");
    ASSERT_TRUE(wait_for_screen(session, menu, "the rebuilt menu on slot 0"));
  }
}

}  // namespace
}  // namespace loramenu::testing
