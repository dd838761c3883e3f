#include "console/cp437.hpp"

#include <array>
#include <string>

namespace loramenu {

namespace {

// clang-format off
constexpr std::array<char32_t, 256> glyphs{
    // 0x00 to 0x1F: the PC's pictures for the control codes (0 drawn blank).
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    // 0x20 to 0x7F: ASCII, and the house for DEL.
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'\u2302',
    // 0x80 to 0xAF: accented letters, currency, punctuation.
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // 0xB0 to 0xDF: shades, box drawing, blocks.
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // 0xE0 to 0xFF: Greek letters and mathematics (255 drawn blank).
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U' ',
};
// clang-format on

// The same 256 codes for a terminal that takes 7-bit bytes only. The line
// glyphs, single and double alike, become the DEC lines of the same shape;
// the three shades the DEC checkerboard; a half block the DEC line along its
// edge. The DEC set also has a few other glyphs exactly (diamond, degree,
// plus-minus, less-equal, greater-equal, pi, pound, centred dot); the rest
// is the nearest ASCII letter or sign, or '?' where none comes near.
constexpr SevenBitGlyph ascii(char ch) { return {ch, false}; }
constexpr SevenBitGlyph dec(char ch) { return {ch, true}; }

// clang-format off
constexpr std::array<SevenBitGlyph, 256> seven_bit_glyphs{
    // 0x00 to 0x1F: the pictures of the control codes (0 drawn blank).
    //                 ☺           ☻           ♥         ♦           ♣           ♠         •
    ascii(' '), ascii('?'), ascii('?'), ascii('?'), dec('`'), ascii('?'), ascii('?'), dec('~'),
    //     ◘           ○           ◙           ♂           ♀           ♪           ♫           ☼
    ascii('?'), ascii('o'), ascii('?'), ascii('?'), ascii('?'), ascii('?'), ascii('?'), ascii('*'),
    //     ►           ◄           ↕           ‼           ¶           §           ▬           ↨
    ascii('>'), ascii('<'), ascii('|'), ascii('!'), ascii('?'), ascii('?'), ascii('-'), ascii('|'),
    //     ↑           ↓           →           ←         ∟           ↔           ▲           ▼
    ascii('^'), ascii('v'), ascii('>'), ascii('<'), dec('m'), ascii('-'), ascii('^'), ascii('v'),
    // 0x20 to 0x7F: ASCII as itself; the house for DEL has no likeness.
    ascii(' '), ascii('!'), ascii('"'), ascii('#'), ascii('$'), ascii('%'), ascii('&'), ascii('\''),
    ascii('('), ascii(')'), ascii('*'), ascii('+'), ascii(','), ascii('-'), ascii('.'), ascii('/'),
    ascii('0'), ascii('1'), ascii('2'), ascii('3'), ascii('4'), ascii('5'), ascii('6'), ascii('7'),
    ascii('8'), ascii('9'), ascii(':'), ascii(';'), ascii('<'), ascii('='), ascii('>'), ascii('?'),
    ascii('@'), ascii('A'), ascii('B'), ascii('C'), ascii('D'), ascii('E'), ascii('F'), ascii('G'),
    ascii('H'), ascii('I'), ascii('J'), ascii('K'), ascii('L'), ascii('M'), ascii('N'), ascii('O'),
    ascii('P'), ascii('Q'), ascii('R'), ascii('S'), ascii('T'), ascii('U'), ascii('V'), ascii('W'),
    ascii('X'), ascii('Y'), ascii('Z'), ascii('['), ascii('\\'), ascii(']'), ascii('^'), ascii('_'),
    ascii('`'), ascii('a'), ascii('b'), ascii('c'), ascii('d'), ascii('e'), ascii('f'), ascii('g'),
    ascii('h'), ascii('i'), ascii('j'), ascii('k'), ascii('l'), ascii('m'), ascii('n'), ascii('o'),
    ascii('p'), ascii('q'), ascii('r'), ascii('s'), ascii('t'), ascii('u'), ascii('v'), ascii('w'),
    //                                                                                         ⌂
    ascii('x'), ascii('y'), ascii('z'), ascii('{'), ascii('|'), ascii('}'), ascii('~'), ascii('?'),
    // 0x80 to 0xAF: accented letters without their accents, currency, punctuation.
    //     Ç           ü           é           â           ä           à           å           ç
    ascii('C'), ascii('u'), ascii('e'), ascii('a'), ascii('a'), ascii('a'), ascii('a'), ascii('c'),
    //     ê           ë           è           ï           î           ì           Ä           Å
    ascii('e'), ascii('e'), ascii('e'), ascii('i'), ascii('i'), ascii('i'), ascii('A'), ascii('A'),
    //     É           æ           Æ           ô           ö           ò           û           ù
    ascii('E'), ascii('a'), ascii('A'), ascii('o'), ascii('o'), ascii('o'), ascii('u'), ascii('u'),
    //     ÿ           Ö           Ü           ¢         £           ¥           ₧           ƒ
    ascii('y'), ascii('O'), ascii('U'), ascii('c'), dec('}'), ascii('Y'), ascii('P'), ascii('f'),
    //     á           í           ó           ú           ñ           Ñ           ª           º
    ascii('a'), ascii('i'), ascii('o'), ascii('u'), ascii('n'), ascii('N'), ascii('a'), ascii('o'),
    //     ¿           ⌐           ¬           ½           ¼           ¡           «           »
    ascii('?'), ascii('-'), ascii('-'), ascii('?'), ascii('?'), ascii('!'), ascii('<'), ascii('>'),
    // 0xB0 to 0xDF: shades, box drawing, blocks.
    //   ░         ▒         ▓         │         ┤         ╡         ╢         ╖
    dec('a'), dec('a'), dec('a'), dec('x'), dec('u'), dec('u'), dec('u'), dec('k'),
    //   ╕         ╣         ║         ╗         ╝         ╜         ╛         ┐
    dec('k'), dec('u'), dec('x'), dec('k'), dec('j'), dec('j'), dec('j'), dec('k'),
    //   └         ┴         ┬         ├         ─         ┼         ╞         ╟
    dec('m'), dec('v'), dec('w'), dec('t'), dec('q'), dec('n'), dec('t'), dec('t'),
    //   ╚         ╔         ╩         ╦         ╠         ═         ╬         ╧
    dec('m'), dec('l'), dec('v'), dec('w'), dec('t'), dec('q'), dec('n'), dec('v'),
    //   ╨         ╤         ╥         ╙         ╘         ╒         ╓         ╫
    dec('v'), dec('w'), dec('w'), dec('m'), dec('m'), dec('l'), dec('l'), dec('n'),
    //   ╪         ┘         ┌           █         ▄         ▌         ▐         ▀
    dec('n'), dec('j'), dec('l'), ascii('#'), dec('s'), dec('x'), dec('x'), dec('o'),
    // 0xE0 to 0xFF: Greek letters and mathematics (255 drawn blank).
    //     α           ß           Γ         π           Σ           σ           µ           τ
    ascii('a'), ascii('B'), ascii('?'), dec('{'), ascii('?'), ascii('o'), ascii('u'), ascii('t'),
    //     Φ           Θ           Ω           δ           ∞           φ           ε           ∩
    ascii('?'), ascii('?'), ascii('?'), ascii('d'), ascii('?'), ascii('?'), ascii('e'), ascii('?'),
    //     ≡         ±         ≥         ≤           ⌠           ⌡           ÷           ≈
    ascii('='), dec('g'), dec('z'), dec('y'), ascii('?'), ascii('?'), ascii('/'), ascii('~'),
    //   °         ∙         ·           √           ⁿ           ²         ■           (blank)
    dec('f'), dec('~'), dec('~'), ascii('?'), ascii('n'), ascii('2'), dec('`'), ascii(' '),
};
// clang-format on

std::string encode(char32_t ch) {
  std::string out;
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
  return out;
}

const std::array<std::string, 256>& utf8_table() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (std::size_t i = 0; i < 256; ++i) t[i] = encode(glyphs[i]);
    return t;
  }();
  return table;
}

}  // namespace

char32_t cp437_glyph(std::uint8_t code) { return glyphs[code]; }

std::string_view cp437_utf8(std::uint8_t code) { return utf8_table()[code]; }

const SevenBitGlyph& cp437_seven_bit(std::uint8_t code) { return seven_bit_glyphs[code]; }

std::optional<std::uint8_t> cp437_from_unicode(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return static_cast<std::uint8_t>(ch);
  for (std::size_t code = 0x80; code < 0xFF; ++code)
    if (glyphs[code] == ch) return static_cast<std::uint8_t>(code);
  return std::nullopt;
}

}  // namespace loramenu
