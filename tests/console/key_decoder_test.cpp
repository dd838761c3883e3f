/*
 * Feeds raw terminal bytes to a KeyDecoder and compares the keys it gives with the expected ones,
 * both turned into text by show(). Tables of complete input go through expect_keys(), which has
 * keys_of() decode the bytes whole and one at a time, so a result may not depend on how reads
 * fall. Cases where a pause matters call flush() after feed(), as the decoder keeps unfinished
 * bytes from one call to the next. That kept state is also why each table case starts with a fresh
 * decoder. The closing tests limit how much may be held and cut one long stream at each position.
 */
#include "console/key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace loramenu {
namespace {

using namespace std::string_literals;
using Keys = std::vector<KeyText>;

// Plain char may be signed, so the cast keeps a byte of 128 or more from turning negative on its
// way to a key code.
KeyText ch(char c) { return character_key(static_cast<std::uint8_t>(c)); }
KeyText code(int c) { return character_key(static_cast<std::uint8_t>(c)); }
KeyText ex(int c) { return extended_key(static_cast<std::uint8_t>(c)); }

// Keys as readable text for failure messages: 'a', 13, 0+72.
std::string show(const Keys& keys) {
  std::string out;
  for (const KeyText& key : keys) {
    if (!out.empty()) out += ' ';
    // Extended keys are sorted out before length is looked at, so the branches below deal only
    // with character keys. Codes 33 to 126 are quoted; a space prints as 32 and DEL as 127, since
    // neither would be visible between quotes.
    if (is_extended(key)) {
      out += "0+" + std::to_string(extended_code(key));
    } else if (key.size() == 1 && character_code(key) > 32 && character_code(key) < 127) {
      out += "'" + key + "'";
    } else if (key.size() == 1) {
      out += std::to_string(character_code(key));
    } else {
      // A key of the wrong length still gets a text of its own, so it shows up as a mismatch
      // instead of vanishing from the comparison.
      out += "<bad key of " + std::to_string(key.size()) + " bytes>";
    }
  }
  return out.empty() ? "(none)" : out;
}

void append(Keys& to, const Keys& keys) { to.insert(to.end(), keys.begin(), keys.end()); }

// The keys that bytes arriving in one read give, with no quiet spell after
// them. The same bytes arriving one at a time must give the same keys.
Keys keys_of(const std::string& bytes) {
  KeyDecoder whole;
  const Keys keys = whole.feed(bytes);
  KeyDecoder split;
  Keys one_by_one;
  // A string built with a count of one keeps a zero byte; made from a C string it would be empty
  // and the NUL case would feed nothing.
  for (char c : bytes) append(one_by_one, split.feed(std::string(1, c)));
  // These are EXPECT checks because the function returns a value, and a gtest ASSERT can only be
  // used in a function returning void.
  EXPECT_EQ(show(one_by_one), show(keys)) << "fed one byte at a time";
  // Equal keys are not enough: both decoders must also be left holding the same number of bytes,
  // or the next read could decode differently.
  EXPECT_EQ(split.held_bytes(), whole.held_bytes());
  return keys;
}

struct Case {
  const char* name;
  // A std::string, not a C string, so that a case may contain a zero byte.
  std::string bytes;
  Keys keys;
};

// Each case must decode to its keys at once: a key that waited for a quiet
// spell would reach the program late.
void expect_keys(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(show(keys_of(c.bytes)), show(c.keys));
    // keys_of() keeps its decoders to itself, so the bytes are decoded once more here to ask
    // whether anything is still waiting. The key comparison alone would pass a decoder that gave
    // its keys and went on holding something.
    KeyDecoder decoder;
    decoder.feed(c.bytes);
    EXPECT_FALSE(decoder.waiting());
  }
}

// Control letters keep their byte, from Ctrl+A as 1 to Ctrl+Z as 26, while DEL and BS both become
// 8. NUL is the one entry here that gives an extended key, and it needs the s suffix: a plain "\0"
// literal would convert to an empty string.
TEST(KeyDecoderTest, CharactersAreThemselves) {
  expect_keys({
      {"letter", "a", {ch('a')}},
      {"capital", "Z", {ch('Z')}},
      {"tilde", "~", {ch('~')}},
      {"space", " ", {ch(' ')}},
      {"a word", "Hi!", {ch('H'), ch('i'), ch('!')}},
      {"RETURN", "\r", {code(13)}},
      {"line feed", "\n", {code(10)}},
      {"Tab", "\t", {code(9)}},
      {"DEL is Backspace", "\x7f", {code(8)}},
      {"BS is Backspace", "\b", {code(8)}},
      {"Ctrl+A", "\x01", {code(1)}},
      {"Ctrl+C", "\x03", {code(3)}},
      {"Ctrl+Z", "\x1a", {code(26)}},
      {"Ctrl+backslash", "\x1c", {code(28)}},
      {"Ctrl+underscore", "\x1f", {code(31)}},
      {"NUL is Ctrl+2", "\0"s, {ex(3)}},
  });
}

// One key can come in several spellings that must agree: Home has four, and they all give 0+71. In
// the keypad entries the character is the final byte less 64: p is 112 and gives 48, the digit 0,
// and M is 77 and gives 13. The last entry mixes forms in one read to show that order is kept.
TEST(KeyDecoderTest, CursorAndEditingKeysInEveryForm) {
  expect_keys({
      {"Up", "\x1b[A", {ex(72)}},
      {"Up, application mode", "\x1bOA", {ex(72)}},
      {"Down", "\x1b[B", {ex(80)}},
      {"Down, application mode", "\x1bOB", {ex(80)}},
      {"Right", "\x1b[C", {ex(77)}},
      {"Right, application mode", "\x1bOC", {ex(77)}},
      {"Left", "\x1b[D", {ex(75)}},
      {"Left, application mode", "\x1bOD", {ex(75)}},
      {"Home", "\x1b[H", {ex(71)}},
      {"Home, tilde 1", "\x1b[1~", {ex(71)}},
      {"Home, tilde 7", "\x1b[7~", {ex(71)}},
      {"Home, application mode", "\x1bOH", {ex(71)}},
      {"End", "\x1b[F", {ex(79)}},
      {"End, tilde 4", "\x1b[4~", {ex(79)}},
      {"End, tilde 8", "\x1b[8~", {ex(79)}},
      {"End, application mode", "\x1bOF", {ex(79)}},
      {"PgUp", "\x1b[5~", {ex(73)}},
      {"PgDn", "\x1b[6~", {ex(81)}},
      {"Ins", "\x1b[2~", {ex(82)}},
      {"Del", "\x1b[3~", {ex(83)}},
      {"Shift+Tab", "\x1b[Z", {ex(15)}},
      {"keypad centre", "\x1b[E", {ex(76)}},
      {"keypad Enter, application mode", "\x1bOM", {code(13)}},
      {"keypad 0, application mode", "\x1bOp", {ch('0')}},
      {"keypad 9, application mode", "\x1bOy", {ch('9')}},
      {"keypad +, application mode", "\x1bOk", {ch('+')}},
      {"keys in one read", "\x1b[Bx\x1bOA\r", {ex(80), ch('x'), ex(72), code(13)}},
  });
}

// The tilde numbers have gaps, so one subtraction cannot map them: 15 is F5 but 17 is F6, and 21
// is F10 but 23 is F11. The results jump too, from 68 for F10 to 133 for F11. In the console form
// the second [ must not be taken as the final byte, or the letter after it would come through as
// typed text.
TEST(KeyDecoderTest, FunctionKeysInEveryForm) {
  expect_keys({
      {"F1", "\x1bOP", {ex(59)}},
      {"F4", "\x1bOS", {ex(62)}},
      {"F1, tilde", "\x1b[11~", {ex(59)}},
      {"F5", "\x1b[15~", {ex(63)}},
      {"F6", "\x1b[17~", {ex(64)}},
      {"F10", "\x1b[21~", {ex(68)}},
      {"F11", "\x1b[23~", {ex(133)}},
      {"F12", "\x1b[24~", {ex(134)}},
      {"F1, console", "\x1b[[A", {ex(59)}},
      {"F5, console", "\x1b[[E", {ex(63)}},
  });
}

// The modifier number is one more than a sum of bits: Shift 1, Alt 2, Ctrl 4, Meta 8. So 5 is Ctrl
// alone, 7 is Alt with Ctrl and counts as Alt, 6 is Ctrl with Shift and counts as Ctrl, and 9 is
// Meta.
TEST(KeyDecoderTest, ModifiersGiveTheModifiedCodes) {
  // F1 to F10 move up from their plain codes by 25 for Shift, 35 for Ctrl and 45 for Alt, so F1 at
  // 59 becomes 84, 94 or 104. F11 and F12 move by 2, 4 and 6 instead: F11 at 133 becomes 135, 137
  // or 139.
  expect_keys({
      {"Shift+F1", "\x1b[1;2P", {ex(84)}},
      {"Shift+F10", "\x1b[21;2~", {ex(93)}},
      {"Ctrl+F1", "\x1b[1;5P", {ex(94)}},
      {"Ctrl+F5", "\x1b[15;5~", {ex(98)}},
      {"Alt+F1", "\x1b[1;3P", {ex(104)}},
      {"Alt+F10", "\x1b[21;3~", {ex(113)}},
      {"Shift+F11", "\x1b[23;2~", {ex(135)}},
      {"Shift+F12", "\x1b[24;2~", {ex(136)}},
      {"Ctrl+F11", "\x1b[23;5~", {ex(137)}},
      {"Ctrl+F12", "\x1b[24;5~", {ex(138)}},
      {"Alt+F11", "\x1b[23;3~", {ex(139)}},
      {"Alt+F12", "\x1b[24;3~", {ex(140)}},
      {"Ctrl+Left", "\x1b[1;5D", {ex(115)}},
      {"Ctrl+Right", "\x1b[1;5C", {ex(116)}},
      {"Ctrl+End", "\x1b[1;5F", {ex(117)}},
      {"Ctrl+PgDn", "\x1b[6;5~", {ex(118)}},
      {"Ctrl+Home", "\x1b[1;5H", {ex(119)}},
      {"Ctrl+PgUp", "\x1b[5;5~", {ex(132)}},
      {"Ctrl+Up", "\x1b[1;5A", {ex(141)}},
      {"Ctrl+Down", "\x1b[1;5B", {ex(145)}},
      {"Ctrl+Del", "\x1b[3;5~", {ex(147)}},
      {"Alt+Up", "\x1b[1;3A", {ex(152)}},
      {"Alt+Down", "\x1b[1;3B", {ex(160)}},
      {"Alt+Ins", "\x1b[2;3~", {ex(162)}},
      {"Shift with a cursor key is the plain key", "\x1b[1;2A", {ex(72)}},
      {"Shift+Home", "\x1b[1;2H", {ex(71)}},
      {"Shift+PgDn", "\x1b[6;2~", {ex(81)}},
      {"Alt wins over Ctrl", "\x1b[1;7P", {ex(104)}},
      {"Ctrl wins over Shift", "\x1b[1;6P", {ex(94)}},
      {"Meta counts as Alt", "\x1b[1;9P", {ex(104)}},
      {"no modifier", "\x1b[1;1A", {ex(72)}},
      {"modifier in application form", "\x1bO2P", {ex(84)}},
  });
}

// Alt codes follow the place of the key on the keyboard, not the alphabet: Q to P are 16 to 25, A
// to L 30 to 38, Z to M 44 to 50. Capitals and shifted signs therefore share the code of their
// key.
TEST(KeyDecoderTest, EscapeAndAKeyIsAltWithIt) {
  // Some literals are split after \x1b because a hex escape takes in as many hex digits as follow:
  // "\x1ba" would be read as one number, not as Escape and a letter.
  expect_keys({
      {"Alt+Q", "\x1bq", {ex(16)}},
      {"Alt+P", "\x1bp", {ex(25)}},
      // clang-format off
      {"Alt+A", "\x1b" "a", {ex(30)}},
      {"Alt+L", "\x1bl", {ex(38)}},
      {"Alt+Z", "\x1bz", {ex(44)}},
      {"Alt+M", "\x1bm", {ex(50)}},
      {"Alt+Q, capital", "\x1bQ", {ex(16)}},
      {"Alt+X, capital", "\x1bX", {ex(45)}},
      {"Alt+1", "\x1b" "1", {ex(120)}},
      {"Alt+9", "\x1b" "9", {ex(128)}},
      {"Alt+0", "\x1b" "0", {ex(129)}},
      // clang-format on
      {"Alt+-", "\x1b-", {ex(130)}},
      {"Alt+=", "\x1b=", {ex(131)}},
      {"Alt+! is Alt+1", "\x1b!", {ex(120)}},
      {"Alt+;", "\x1b;", {ex(39)}},
      {"Alt+/", "\x1b/", {ex(53)}},
      {"Alt+Backspace", "\x1b\x7f", {ex(14)}},
      {"Alt+Enter", "\x1b\r", {ex(28)}},
      {"Alt+Tab", "\x1b\t", {ex(165)}},
      {"Ctrl+Alt+X is Alt+X", "\x1b\x18", {ex(45)}},
      {"Alt+Space types a space", "\x1b ", {ch(' ')}},
      {"only the next key", "\x1bxy", {ex(45), ch('y')}},
      {"two Escapes typed ahead", "\x1b\x1b[A", {code(27), ex(72)}},
  });
}

// The bytes are joined into a code point and then looked up: c3 a9 gives 3 * 64 + 41 = 233, e
// acute, which is 130 in the PC set. A byte that cannot continue a character ends it and is
// decoded afresh, so c3 followed by a still gives the a.
TEST(KeyDecoderTest, Utf8CharactersArriveAsTheirPcCodes) {
  expect_keys({
      {"e acute", "\xc3\xa9", {code(130)}},
      {"C cedilla", "\xc3\x87", {code(128)}},
      {"pi", "\xcf\x80", {code(227)}},
      {"light shade", "\xe2\x96\x91", {code(176)}},
      {"superscript two", "\xc2\xb2", {code(253)}},
      {"between letters", "a\xc3\xa9z", {ch('a'), code(130), ch('z')}},
      // Characters the PC set lacks are dropped whole.
      // clang-format off
      {"euro sign", "\xe2\x82\xac" "x", {ch('x')}},
      {"emoji", "\xf0\x9f\x98\x80" "x", {ch('x')}},
      {"picture of a control code", "\xe2\x98\xba" "x", {ch('x')}},
      {"C1 control", "\xc2\x9b" "x", {ch('x')}},
      {"Alt with e acute", "\x1b\xc3\xa9" "x", {ch('x')}},
      // So are bytes that are not UTF-8, without taking the key after them.
      {"stray continuation byte", "\x80" "x", {ch('x')}},
      {"byte 255", "\xff" "x", {ch('x')}},
      {"overlong slash", "\xc0\xaf" "x", {ch('x')}},
      {"overlong three-byte form", "\xe0\x80\xaf" "x", {ch('x')}},
      {"surrogate", "\xed\xa0\x80" "x", {ch('x')}},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80" "x", {ch('x')}},
      {"lead byte then a letter", "\xc3" "a", {ch('a')}},
      {"cut short by a letter", "\xe2\x82" "a", {ch('a')}},
      // clang-format on
      {"cut short by an arrow", "\xc3\x1b[A", {ex(72)}},
      {"Latin-1 text", "\xe9t\xe9x", {ch('t'), ch('x')}},
  });
}

TEST(KeyDecoderTest, UnknownAndBrokenSequencesLeakNothing) {
  // Each is followed by a key that must come through unharmed.
  const std::string digits(40, '1');
  // Leading zeros lengthen a sequence without changing its meaning. Introducer 2, zeros 26 and
  // "1;5A" 4 make 32 bytes, still taken as Ctrl+Up; one more zero makes 33 and the whole sequence
  // is dropped.
  const std::string zeros(26, '0');
  // An unknown sequence is swallowed up to its final byte, and a mouse report up to three bytes
  // after the M. A control byte inside one drops what came before and then counts as itself. A
  // bare introducer is different, as it is also a key: cut off, Escape with O gives 0+24 and
  // Escape with [ gives 0+26.
  expect_keys({
      {"private CSI", "\x1b[?9999zx", {ch('x')}},
      {"paste start", "\x1b[200~x", {ch('x')}},
      {"paste end", "\x1b[201~x", {ch('x')}},
      {"pasted text keeps its keys", "\x1b[200~hi\x1b[201~x", {ch('h'), ch('i'), ch('x')}},
      {"SGR mouse press", "\x1b[<0;1;1Mx", {ch('x')}},
      {"SGR mouse release", "\x1b[<0;12;5mx", {ch('x')}},
      {"X10 mouse report", "\x1b[M !!x", {ch('x')}},
      {"X10 mouse report, far corner", "\x1b[M\xff\xff\xffx", {ch('x')}},
      {"urxvt mouse report", "\x1b[32;1;1Mx", {ch('x')}},
      {"focus in", "\x1b[Ix", {ch('x')}},
      {"focus out", "\x1b[Ox", {ch('x')}},
      {"unknown tilde key", "\x1b[99~x", {ch('x')}},
      {"unknown modifier", "\x1b[1;99Ax", {ch('x')}},
      {"sub-parameters", "\x1b[1:5Ax", {ch('x')}},
      {"unknown application key", "\x1bOzx", {ch('x')}},
      {"unknown console key", "\x1b[[Zx", {ch('x')}},
      {"cut off by RETURN", "\x1b[1;5\rx", {code(13), ch('x')}},
      {"cut off by a sequence", "\x1b[1\x1b[Bx", {ex(80), ch('x')}},
      {"introducer cut off", "\x1bO\x1b[Ax", {ex(24), ex(72), ch('x')}},
      {"introducer cut off by DEL", "\x1b[\x7fx", {ex(26), code(8), ch('x')}},
      {"console key cut off", "\x1b[[\rx", {code(13), ch('x')}},
      {"mouse report cut off", "\x1b[M!\rx", {code(13), ch('x')}},
      {"overlong, with its final byte", "\x1b[" + digits + "Ax", {ch('x')}},
      {"overlong, cut off", "\x1b[" + digits + "\x1b[Bx", {ex(80), ch('x')}},
      {"longest sequence taken", "\x1b[" + zeros + "1;5Ax", {ex(141), ch('x')}},
      {"one byte longer is dropped", "\x1b[" + zeros + "01;5Ax", {ch('x')}},
  });
}

// Input is listed read by read because the place of the pause changes the answer: Escape, a pause
// and a give 27 and 'a', while both in one read give Alt+A, 0+30.
struct QuietCase {
  const char* name;
  std::vector<std::string> reads;  // each followed by a quiet spell
  Keys keys;
};

// What could be a key by itself is given when quiet falls: Escape, Alt+[ or Alt+O. A longer
// unfinished sequence is discarded, so the A that comes after "\x1b[1;5" and a pause is a plain
// letter, not Ctrl+Up.
TEST(KeyDecoderTest, QuietSpellSettlesWhatIsHeld) {
  const std::vector<QuietCase> cases = {
      {"lone Escape", {"\x1b"}, {code(27)}},
      {"Escape, then an arrow", {"\x1b", "\x1b[A"}, {code(27), ex(72)}},
      {"Escape, then a letter", {"\x1b", "a"}, {code(27), ch('a')}},
      // clang-format off
      {"Escape and a letter together", {"\x1b" "a"}, {ex(30)}},
      {"two Escapes", {"\x1b\x1b"}, {code(27), code(27)}},
      {"Alt+[", {"\x1b["}, {ex(26)}},
      {"Alt+O", {"\x1bO"}, {ex(24)}},
      {"cut-off sequence", {"\x1b[1;5", "A"}, {ch('A')}},
      {"cut-off application sequence", {"\x1bO2", "P"}, {ch('P')}},
      {"cut-off console key", {"\x1b[[", "A"}, {ch('A')}},
      {"cut-off mouse report", {"\x1b[M!", "x"}, {ch('x')}},
      {"cut-off UTF-8", {"\xc3", "\xa9" "x"}, {ch('x')}},
      // clang-format on
      {"cut-off Alt with UTF-8", {"\x1b\xe2\x82", "x"}, {ch('x')}},
      {"overlong sequence ends with the quiet", {"\x1b[" + std::string(40, '1'), "A"}, {ch('A')}},
  };
  for (const QuietCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One decoder serves all reads of a case, so anything flush() failed to clear would spoil the
    // read after it.
    KeyDecoder decoder;
    Keys keys;
    for (const std::string& read : c.reads) {
      append(keys, decoder.feed(read));
      // Keys from feed() are added before those from flush(), which come from the bytes still held
      // and so were typed later.
      append(keys, decoder.flush());
      EXPECT_FALSE(decoder.waiting());
      EXPECT_EQ(decoder.held_bytes(), 0u);
    }
    EXPECT_EQ(show(keys), show(c.keys));
  }
}

TEST(KeyDecoderTest, WaitsOnlyWhileASequenceCanGrow) {
  const struct {
    const char* name;
    std::string bytes;
    bool waiting;
  } cases[] = {
      {"Escape", "\x1b", true},
      {"introducer", "\x1b[", true},
      {"parameters", "\x1b[1;5", true},
      {"application introducer", "\x1bO", true},
      {"UTF-8 lead", "\xe2\x82", true},
      {"overlong sequence still running", "\x1b[" + std::string(100, '1'), true},
      {"complete arrow", "\x1b[A", false},
      {"letter", "a", false},
      // clang-format off
      {"Alt+A", "\x1b" "a", false},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    const Keys keys = decoder.feed(c.bytes);
    // Only waiting cases are checked for giving no keys; the finished ones do give a key, and the
    // tables above check which.
    if (c.waiting) {
      EXPECT_EQ(show(keys), "(none)");
    }
    EXPECT_EQ(decoder.waiting(), c.waiting);
    // The limit holds even for the overlong case: 102 bytes go in and the decoder still waits for
    // the end, but it may not store them all.
    EXPECT_LE(decoder.held_bytes(), KeyDecoder::longest_sequence);
  }
}

TEST(KeyDecoderTest, HoldsNoMoreThanTheLongestSequence) {
  KeyDecoder decoder;
  // A semicolon is a parameter byte, so a thousand of them never finish the sequence.
  const std::string garbage = "\x1b[" + std::string(1000, ';');
  for (char c : garbage) {
    EXPECT_TRUE(decoder.feed(std::string(1, c)).empty());
    // ASSERT stops at the first breach instead of reporting one for each of the remaining bytes.
    ASSERT_LE(decoder.held_bytes(), KeyDecoder::longest_sequence);
  }
  // The tilde is the final byte that ends the overlong sequence and is dropped with it. The x
  // shows that decoding has recovered.
  EXPECT_EQ(show(decoder.feed("~x")), "'x'");
}

TEST(KeyDecoderTest, SplittingTheBytesAnywhereGivesTheSameKeys) {
  // The stream strings together complete, unknown, cut-off and overlong input; the run of 35 twos
  // makes a sequence of 38 bytes, past the limit. The s suffix on the last piece keeps its zero
  // byte, without which "end" would be lost.
  const std::string stream =
      "ab\x1b[A\x1bOB\x1b[1;5C\x1b[15;2~\x1b[[E\x1bx\xc3\xa9\xe2\x82\xac\x1b[200~q\x1b[201~"
      "\x1b[<0;1;1M\x1b[M !!\x1b[?9999z\x1b\x1b[3~\xc3z\x1b[1\r\x1b[" +
      std::string(35, '2') + "~\x7f\0end"s;
  KeyDecoder whole;
  // The undivided result is the yardstick, so this test proves only that the cuts agree with it.
  // Whether the keys are right is left to the tables.
  const std::string expected = show(whole.feed(stream));
  // Cuts run from 1 to size - 1, so neither part is ever empty.
  for (std::size_t cut = 1; cut < stream.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    KeyDecoder split;
    Keys keys = split.feed(stream.substr(0, cut));
    // No flush() comes between the parts: it would settle a half-read sequence, and the keys would
    // then rightly differ.
    append(keys, split.feed(stream.substr(cut)));
    EXPECT_EQ(show(keys), expected);
  }
}

}  // namespace
}  // namespace loramenu
