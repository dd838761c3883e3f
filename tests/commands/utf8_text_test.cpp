#include "commands/utf8_text.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "commands/best_fit.hpp"
#include "console/cp437.hpp"
#include "console/text_screen.hpp"
#include "console/utf8_char.hpp"

namespace loramenu {
namespace {

std::string sample_manual() {
  std::ifstream in(LORAMENU_SOURCE_DIR "/examples/collection/MANUAL.DOC", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A code page 437 text written out in UTF-8, the way an editor converting
// it would: every code as its glyph, line ends and TABs as themselves.
std::string as_utf8(std::string_view codes) {
  std::string out;
  for (const char c : codes) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code == '\r' || code == '\n' || code == '\t')
      out += c;
    else
      out += cp437_utf8(code);
  }
  return out;
}

TEST(Utf8Text, DecodesStrictly) {
  struct Case {
    std::string bytes;
    char32_t code;
    std::size_t length;
    Utf8Status status;
  };
  const Case cases[] = {
      {"A", U'A', 1, Utf8Status::Valid},
      {"\xc3\xa9x", U'\u00E9', 2, Utf8Status::Valid},
      {"\xe2\x95\x90", U'\u2550', 3, Utf8Status::Valid},
      {"\xf0\x9f\x98\x80", U'\U0001F600', 4, Utf8Status::Valid},
      {"\xf4\x8f\xbf\xbf", U'\U0010FFFF', 4, Utf8Status::Valid},
      {"\xef\xbf\xbd", U'\uFFFD', 3, Utf8Status::Valid},
      // Stray bytes and lead bytes that never start a character.
      {"\x80", 0, 1, Utf8Status::Invalid},
      {"\xbf\xbf", 0, 1, Utf8Status::Invalid},
      {"\xc0\x80", 0, 1, Utf8Status::Invalid},  // overlong NUL
      {"\xc1\xbf", 0, 1, Utf8Status::Invalid},
      {"\xf5\x80\x80\x80", 0, 1, Utf8Status::Invalid},
      {"\xff", 0, 1, Utf8Status::Invalid},
      // A second byte out of the lead's range: overlong, surrogate, too high.
      {"\xe0\x9f\xbf", 0, 1, Utf8Status::Invalid},
      {"\xed\xa0\x80", 0, 1, Utf8Status::Invalid},
      {"\xf0\x8f\xbf\xbf", 0, 1, Utf8Status::Invalid},
      {"\xf4\x90\x80\x80", 0, 1, Utf8Status::Invalid},
      // Broken off: the good start is taken as one.
      {"\xe2\x95x", 0, 2, Utf8Status::Invalid},
      {"\xf0\x9f\x98\r", 0, 3, Utf8Status::Invalid},
      {"\xc3\xc3\xa9", 0, 1, Utf8Status::Invalid},
      // Cut by the end of the text.
      {"\xc3", 0, 1, Utf8Status::Cut},
      {"\xe2\x95", 0, 2, Utf8Status::Cut},
      {"\xf0\x9f\x98", 0, 3, Utf8Status::Cut},
  };
  for (const Case& c : cases) {
    const Utf8Char ch = decode_utf8_char(c.bytes);
    EXPECT_EQ(ch.status, c.status) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(ch.length, c.length) << ::testing::PrintToString(c.bytes);
    if (c.status == Utf8Status::Valid) {
      EXPECT_EQ(ch.code, c.code);
    }
  }
}

TEST(Utf8Text, CodePage437TextIsNeverTakenForUtf8) {
  const std::string manual = sample_manual();
  ASSERT_GT(manual.size(), 1000u);
  EXPECT_FALSE(is_utf8_text(manual));

  const std::string texts[] = {
      "\xc9\xcd\xcd\xcd\xbb\r\n\xba abc \xba\r\n\xc8\xcd\xcd\xcd\xbc\r\n",  // a double box
      "\xda\xc4\xc4\xbf\r\n\xb3  \xb3\r\n\xc0\xc4\xc4\xd9\r\n",             // a single box
      "\xc3\xc4\xc4\xb4 \xcc\xcd\xb9 \xc5\xce\xd8\xd7",                     // joints and crossings
      "\xb0\xb1\xb2\xdb\xdc\xdf\xdd\xde",                                   // shades and blocks
      "\xb0\xb0\xb0\xb0 shaded",
      "\xdb\xdb\xdb\xdb\xdb\r\n",
      "Caf\x82 na\x8bve \x9c 5",  // accents and a pound sign
      "\xfe item one\r\n\xfe item two\r\n",
      "plain ASCII, line ends\r\n\tand a TAB\x1a",  // valid, but nothing beyond ASCII
      "",
  };
  for (const std::string& text : texts)
    EXPECT_FALSE(is_utf8_text(text)) << ::testing::PrintToString(text);
}

TEST(Utf8Text, Utf8TextIsTakenForIt) {
  EXPECT_TRUE(is_utf8_text("Caf\xc3\xa9\r\n"));
  EXPECT_TRUE(is_utf8_text("\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97"));
  EXPECT_TRUE(is_utf8_text("\xf0\x9f\x98\x80"));
  EXPECT_TRUE(is_utf8_text("\xef\xbb\xbfplain after a byte order mark"));
  EXPECT_TRUE(is_utf8_text(as_utf8(sample_manual())));
  // One ill-formed sequence anywhere in the sample is enough to refuse it.
  EXPECT_FALSE(is_utf8_text("Caf\xc3\xa9 \xff"));
  EXPECT_FALSE(is_utf8_text("Caf\xc3\xa9 \xed\xa0\x80"));
  EXPECT_FALSE(is_utf8_text("Caf\xc3\xa9 \xc0\xae"));
}

TEST(Utf8Text, OnlyTheFirst64KiBDecideAndACutCharacterIsSeenWhole) {
  const std::string ascii(utf8_sample_size - 1, 'a');
  const std::string e = "\xc3\xa9";

  // A character that the 64 KiB mark cuts is decided by the bytes after
  // the mark, which the caller gives: whole, it is UTF-8; broken, or cut
  // by the end of the data, it is not.
  EXPECT_TRUE(is_utf8_text(ascii + e + "more"));
  EXPECT_TRUE(is_utf8_text(std::string(utf8_sample_size - 2, 'a') + "\xe2\x95\x90"));
  EXPECT_TRUE(is_utf8_text(std::string(utf8_sample_size - 1, 'a') + "\xf0\x9f\x98\x80"));
  EXPECT_FALSE(is_utf8_text(ascii + e.substr(0, 1)));
  // A code page 437 text whose last byte of the sample is a lead byte.
  EXPECT_FALSE(is_utf8_text(ascii + "\xc9\xcd\xcd\xbb"));
  EXPECT_FALSE(is_utf8_text(std::string(utf8_sample_size - 2, 'a') + "\xe2\x95x"));
  EXPECT_FALSE(is_utf8_text(std::string(100, 'a') + e.substr(0, 1)));
  EXPECT_FALSE(is_utf8_text(e + std::string(100, 'a') + "\xe2\x95"));

  // What starts beyond does not count, good or bad.
  EXPECT_FALSE(is_utf8_text(ascii + "a" + e));
  EXPECT_TRUE(is_utf8_text(e + ascii + "\xff\xfe"));
  // Eight bytes at a time, and every place of a character among them.
  for (std::size_t at = 0; at < 24; ++at) {
    std::string text(24, 'x');
    text.insert(at, e);
    EXPECT_TRUE(is_utf8_text(text)) << at;
    text[at + 1] = 'x';
    EXPECT_FALSE(is_utf8_text(text)) << at;
  }
}

TEST(Utf8Text, CharactersBecomeTheirCodes) {
  const std::pair<std::string, std::string> cases[] = {
      {"Caf\xc3\xa9", "Caf\x82"},
      {"\xc3\xbc \xc3\x89 \xc3\xbf \xc3\x9f \xcf\x80", "\x81 \x90 \x98 \xe1 \xe3"},
      {"\xe2\x95\x90\xe2\x96\x91\xe2\x96\x88\xe2\x94\x80", "\xcd\xb0\xdb\xc4"},
      {"\xc2\xa0", "\xff"},  // the no-break space has the code that is drawn blank
      // Line ends, TAB, BEL, Ctrl-Z and the other bytes below 128 as they are.
      {"a\r\nb\nc\td\ae\x1a\x1b\x7f", "a\r\nb\nc\td\ae\x1a\x1b\x7f"},
      // The pictures of the codes that the console draws map back.
      {"\xe2\x98\xba\xe2\x99\xa5\xe2\x97\x98\xe2\x80\xbc\xc2\xb6\xe2\x86\x92\xe2\x86\x90\xe2\x8c"
       "\x82",
       "\x01\x03\x08\x13\x14\x1a\x1b\x7f"},
      // Those of the codes it acts on do not: a bullet must not ring the
      // bell (it is the small bullet instead), a note must not end the line.
      {"\xe2\x80\xa2 \xe2\x97\x8b \xe2\x97\x99 \xe2\x99\xaa \xe2\x96\xb2",
       "\xf9 \xfe \xfe \xfe \xfe"},
      // The nearest cells where there are obvious ones.
      {"speci\xe2\x80\x90"
       "fied \xe2\x80\x9cquoted\xe2\x80\x9d \xe2\x80\x94 wait\xe2\x80\xa6",
       "speci-fied \"quoted\" - wait..."},
      {"hy\xc2\xadphen \xef\xac\x81ne", "hyphen fine"},
      // No cell: one stand-in a character, however long its encoding.
      {"\xe2\x82\xac 5, \xe4\xb8\xad, \xf0\x9f\x98\x80!", "\xfe 5, \xfe, \xfe!"},
      {"\xef\xbf\xbd", "\xfe"},
      {"e\xcc\x81", "e\xfe"},  // a combining accent
      // Ill-formed: one stand-in for each broken piece.
      {"\xff\xfe", "\xfe\xfe"},
      {"\xe2\x95x", "\xfex"},
      {"\xc0\x80", "\xfe\xfe"},
      {"\xed\xa0\x80", "\xfe\xfe\xfe"},
      {"\x82t\x82", "\xfet\xfe"},  // code page 437 met late in a UTF-8 file
      {"end \xe2\x95", "end \xfe"},
      // A byte order mark shows nothing.
      {"\xef\xbb\xbfHello", "Hello"},
      {"", ""},
  };
  for (const auto& [utf8, codes] : cases)
    EXPECT_EQ(convert_utf8_text(utf8), codes) << ::testing::PrintToString(utf8);
}

TEST(Utf8Text, EveryGlyphComesBackAsItsCodeOrTheStandIn) {
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    const std::string codes = convert_utf8_text(cp437_utf8(c));
    ASSERT_EQ(codes.size(), 1u) << code;
    const auto back = static_cast<std::uint8_t>(codes[0]);
    if (code == 0 || code == 255) {
      EXPECT_EQ(back, ' ') << code;  // drawn as a plain blank
    } else if (code == 7) {
      EXPECT_EQ(back, 249) << code;  // the bullet, as the small bullet
    } else if (back != code) {
      EXPECT_EQ(back, utf8_stand_in) << code;
      EXPECT_LT(code, 32) << code;
    }

    // Written to the screen, what comes back is a glyph, never an action.
    TextScreen screen;
    screen.set_cursor(10, 5);
    screen.write_text(codes, Ending::StayOnLine);
    EXPECT_EQ(screen.cell(10, 5).code, back) << code;
    EXPECT_EQ(screen.cursor_row(), 10) << code;
    EXPECT_EQ(screen.cursor_col(), 6) << code;
  }
}

TEST(Utf8Text, TheSampleManualInUtf8ShowsAsItself) {
  const std::string manual = sample_manual();
  EXPECT_EQ(convert_utf8_text(as_utf8(manual)), manual);
}

// The fits, family by family, as a reader expects them; and none of them
// is a character that has a cell of its own, or gives a code that the
// console acts on.
TEST(Utf8Text, BestFitsForCharactersThePcLacks) {
  const std::pair<std::u32string, std::string> families[] = {
      // Hyphens and dashes, the minus sign among them.
      {U"\u2010\u2011\u2012\u2013\u2014\u2015\u2043\u2212\uFE58\uFE63\uFF0D", "-"},
      // Quotes, single and double, and the primes that stand for them.
      {U"\u2018\u2019\u201A\u201B\u2032\u02BC", "'"},
      {U"\u201C\u201D\u201E\u201F\u2033", "\""},
      {U"\u2026", "..."},
      {U"\u2025", ".."},
      // Bullets, as the small bullet.
      {U"\u2022\u2023\u25CF\u25E6\u204C\u204D", "\xF9"},
      // Spaces of every width, the narrow no-break one too.
      {U"\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200A\u202F\u205F\u3000",
       " "},
      // Marks that take no room: dropped.
      {U"\u00AD\u200B\u200C\u200D\u200E\u200F\u2060\uFEFF", ""},
  };
  for (const auto& [characters, codes] : families)
    for (const char32_t ch : characters) {
      EXPECT_EQ(best_fit(ch), std::optional<std::string_view>(codes))
          << std::hex << static_cast<std::uint32_t>(ch);
    }
  const std::pair<char32_t, std::string> ligatures[] = {
      {U'\uFB00', "ff"},  {U'\uFB01', "fi"}, {U'\uFB02', "fl"}, {U'\uFB03', "ffi"},
      {U'\uFB04', "ffl"}, {U'\uFB05', "st"}, {U'\uFB06', "st"}, {U'\u0152', "OE"},
      {U'\u0153', "oe"},  {U'\u0132', "IJ"}, {U'\u0133', "ij"},
  };
  for (const auto& [ch, codes] : ligatures)
    EXPECT_EQ(best_fit(ch), codes) << std::hex << static_cast<std::uint32_t>(ch);
  // Letters with marks the PC lacks, as the letter without them; those it
  // has keep their cells (ã is no fit, á is its own code).
  EXPECT_EQ(convert_utf8_text("S\xc3\xa3o Paulo, \xc5\x81\xc3\xb3"
                              "d\xc5\xba, \xc3\x98resund, "
                              "\xc3\xa1 \xc3\xb1"),
            "Sao Paulo, L\xa2"
            "dz, Oresund, \xa0 \xa4");
  // Nothing fits: the stand-in.
  for (const char32_t ch : {U'\u20AC', U'\u4E2D', U'\U0001F600', U'\u0301', U'\u25CB'})
    EXPECT_EQ(best_fit(ch), std::nullopt) << std::hex << static_cast<std::uint32_t>(ch);

  for (char32_t ch = 0x80; ch < 0x30000; ++ch) {
    const std::optional<std::string_view> fit = best_fit(ch);
    if (!fit) continue;
    EXPECT_FALSE(cp437_from_unicode(ch).has_value())
        << std::hex << static_cast<std::uint32_t>(ch) << " has a cell";
    for (const char c : *fit) {
      const auto code = static_cast<std::uint8_t>(c);
      EXPECT_TRUE(code >= 0x20 && code != 0x7F) << std::hex << static_cast<std::uint32_t>(ch);
    }
  }
}

}  // namespace
}  // namespace loramenu
