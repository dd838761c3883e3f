#include "console/key_decoder.hpp"

#include <array>
#include <cstdint>
#include <optional>

#include "console/cp437.hpp"
#include "console/utf8_char.hpp"

namespace loramenu {

namespace {

constexpr std::uint8_t escape = 0x1B;

std::uint8_t byte_at(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }
bool is_parameter_byte(std::uint8_t b) { return b >= 0x20 && b <= 0x3F; }
bool is_final_byte(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// ---- What one decoding step found at the front of the bytes ----

enum class Outcome { Key, Drop, NeedMore };

struct Step {
  Outcome outcome = Outcome::Drop;
  std::size_t used = 0;
  KeyText key;
  bool overlong = false;
};

Step key_step(std::size_t used, KeyText key) { return {Outcome::Key, used, std::move(key), false}; }
Step drop_step(std::size_t used) { return {Outcome::Drop, used, {}, false}; }
Step need_more() { return {Outcome::NeedMore, 0, {}, false}; }

// ---- Keys without a character and their codes under each modifier ----

// As on the PC, Alt wins over Ctrl and Ctrl over Shift. Where the PC has no
// code for a modified key (Shift with a cursor key, Alt with the keypad
// centre) the plain code stands in, so the key still does what it does
// unmodified; Shift+Up still moves the highlight.
struct ModifiedCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

// clang-format off
constexpr ModifiedCodes home_key      {ext::home,      ext::home,      ext::ctrl_home,      151};
constexpr ModifiedCodes up_key        {ext::up,        ext::up,        141,                 152};
constexpr ModifiedCodes page_up_key   {ext::page_up,   ext::page_up,   ext::ctrl_page_up,   153};
constexpr ModifiedCodes left_key      {ext::left,      ext::left,      ext::ctrl_left,      155};
constexpr ModifiedCodes centre_key    {76,             76,             143,                 76};
constexpr ModifiedCodes right_key     {ext::right,     ext::right,     ext::ctrl_right,     157};
constexpr ModifiedCodes end_key       {ext::end,       ext::end,       ext::ctrl_end,       159};
constexpr ModifiedCodes down_key      {ext::down,      ext::down,      145,                 160};
constexpr ModifiedCodes page_down_key {ext::page_down, ext::page_down, ext::ctrl_page_down, 161};
constexpr ModifiedCodes insert_key    {ext::insert,    ext::insert,    146,                 162};
constexpr ModifiedCodes delete_key    {ext::del,       ext::del,       147,                 163};
constexpr ModifiedCodes back_tab_key  {ext::shift_tab, ext::shift_tab, 148,                 165};
constexpr ModifiedCodes f11_key       {ext::f11,       135,            137,                 139};
constexpr ModifiedCodes f12_key       {ext::f12,       136,            138,                 140};
// clang-format on

// F1 to F10 run in four blocks of ten: plain, Shift, Ctrl, Alt.
constexpr ModifiedCodes function_key(int n) {
  if (n == 11) return f11_key;
  if (n == 12) return f12_key;
  const auto i = static_cast<std::uint8_t>(n - 1);
  return {static_cast<std::uint8_t>(59 + i), static_cast<std::uint8_t>(84 + i),
          static_cast<std::uint8_t>(94 + i), static_cast<std::uint8_t>(104 + i)};
}

struct Modifiers {
  bool shift = false, alt = false, ctrl = false;
};

KeyText modified_key(const ModifiedCodes& codes, Modifiers held) {
  if (held.alt) return extended_key(codes.alt);
  if (held.ctrl) return extended_key(codes.ctrl);
  if (held.shift) return extended_key(codes.shift);
  return extended_key(codes.plain);
}

// ---- Alt with a character key: ESC and the character ----

// The Alt code is the scan code of the key that carries the character, so
// the shifted character on a key gives the same code (US layout): Alt+!
// is Alt+1. Zero: no code.
constexpr std::array<std::uint8_t, 128> alt_codes = [] {
  std::array<std::uint8_t, 128> t{};
  auto row = [&t](std::string_view keys, std::uint8_t first) {
    for (char c : keys) {
      t[static_cast<std::uint8_t>(c)] = first;
      if (c >= 'a' && c <= 'z') t[static_cast<std::uint8_t>(c - 'a' + 'A')] = first;
      ++first;
    }
  };
  row("qwertyuiop", 16);
  row("asdfghjkl", 30);
  row("zxcvbnm", 44);
  row("1234567890-=", 120);
  row("!@#$%^&*()_+", 120);
  row("[]", 26);
  row("{}", 26);
  row(";'`", 39);
  row(":\"~", 39);
  row("\\", 43);
  row("|", 43);
  row(",./", 51);
  row("<>?", 51);
  return t;
}();

constexpr std::uint8_t alt_backspace = 14, alt_enter = 28, alt_tab = 165;

// ESC and the byte after it. Terminals send Alt with a key that way.
std::optional<KeyText> alt_with(std::uint8_t b) {
  switch (b) {
    case ' ': return character_key(' ');  // Alt+Space types a space on the PC
    case 0x7F:
    case '\b': return extended_key(alt_backspace);
    case '\t': return extended_key(alt_tab);
    case '\r': return extended_key(alt_enter);
    default: break;
  }
  // Ctrl and Alt together give the Alt code: Alt wins on the PC.
  if (b < 0x20) b = static_cast<std::uint8_t>(b + 0x40);
  if (b < alt_codes.size() && alt_codes[b] != 0) return extended_key(alt_codes[b]);
  return std::nullopt;
}

// ---- Parameters of an escape sequence: up to two numbers ----

struct Parameters {
  int count = 0;
  int value[2] = {-1, -1};  // -1: the field was left empty
};

std::optional<Parameters> parse_parameters(std::string_view text) {
  Parameters p;
  if (text.empty()) return p;
  p.count = 1;
  for (char c : text) {
    if (c == ';') {
      if (p.count == 2) return std::nullopt;
      ++p.count;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;  // private markers, sub-parameters
    int& v = p.value[p.count - 1];
    v = (v < 0 ? 0 : v) * 10 + (c - '0');
    if (v > 9999) v = 9999;  // no key has a larger number; keeps it from overflowing
  }
  return p;
}

// The xterm modifier parameter: one more than a bit set of Shift 1, Alt 2,
// Ctrl 4 and Meta 8, which is taken as Alt.
std::optional<Modifiers> modifiers_of(int value) {
  if (value == -1) return Modifiers{};
  if (value < 1 || value > 16) return std::nullopt;
  const int bits = value - 1;
  return Modifiers{(bits & 1) != 0, (bits & (2 | 8)) != 0, (bits & 4) != 0};
}

// Sequences ending in a letter carry no number but the modifier: `A`,
// `1;5A`, and in older forms `5A`.
std::optional<Modifiers> letter_modifiers(const Parameters& p) {
  if (p.count == 0) return Modifiers{};
  if (p.count == 1) return modifiers_of(p.value[0]);
  if (p.value[0] != -1 && p.value[0] != 1) return std::nullopt;
  return modifiers_of(p.value[1]);
}

const ModifiedCodes* letter_final_key(char final) {
  switch (final) {
    case 'A': return &up_key;
    case 'B': return &down_key;
    case 'C': return &right_key;
    case 'D': return &left_key;
    case 'E':
    case 'G': return &centre_key;
    case 'H': return &home_key;
    case 'F': return &end_key;
    case 'Z': return &back_tab_key;
    default: return nullptr;
  }
}

std::optional<int> function_key_of_final(char final) {
  if (final >= 'P' && final <= 'S') return final - 'P' + 1;
  return std::nullopt;
}

std::optional<KeyText> letter_key(const Parameters& p, char final) {
  const auto held = letter_modifiers(p);
  if (!held) return std::nullopt;
  if (const ModifiedCodes* codes = letter_final_key(final)) return modified_key(*codes, *held);
  if (auto n = function_key_of_final(final)) return modified_key(function_key(*n), *held);
  return std::nullopt;
}

// `ESC [ n ~` and `ESC [ n ; m ~`: the editing pad and the function keys.
std::optional<KeyText> tilde_key(const Parameters& p) {
  if (p.count == 0 || p.value[0] < 0) return std::nullopt;
  const auto held = p.count == 2 ? modifiers_of(p.value[1]) : Modifiers{};
  if (!held) return std::nullopt;
  const int n = p.value[0];
  switch (n) {
    case 1:
    case 7: return modified_key(home_key, *held);
    case 2: return modified_key(insert_key, *held);
    case 3: return modified_key(delete_key, *held);
    case 4:
    case 8: return modified_key(end_key, *held);
    case 5: return modified_key(page_up_key, *held);
    case 6: return modified_key(page_down_key, *held);
    default: break;
  }
  if (n >= 11 && n <= 15) return modified_key(function_key(n - 10), *held);  // F1-F5
  if (n >= 17 && n <= 21) return modified_key(function_key(n - 11), *held);  // F6-F10
  if (n == 23 || n == 24) return modified_key(function_key(n - 12), *held);  // F11, F12
  return std::nullopt;
}

std::optional<KeyText> csi_key(std::string_view parameters, char final) {
  const auto p = parse_parameters(parameters);
  if (!p) return std::nullopt;
  if (final == '~') return tilde_key(*p);
  return letter_key(*p, final);
}

// The numeric keypad in application mode types its characters.
std::optional<std::uint8_t> keypad_character(char final) {
  if (final >= 'p' && final <= 'y') return static_cast<std::uint8_t>('0' + (final - 'p'));
  switch (final) {
    case 'M': return 13;  // Enter
    case 'X': return '=';
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    default: return std::nullopt;
  }
}

std::optional<KeyText> ss3_key(std::string_view parameters, char final) {
  if (parameters.empty())
    if (auto c = keypad_character(final)) return character_key(*c);
  const auto p = parse_parameters(parameters);
  if (!p) return std::nullopt;
  return letter_key(*p, final);
}

// ---- Decoding steps, one per kind of thing that can start at the front ----
// Each looks only as far as it must: once a step has decided, more bytes
// after it never change the decision, which is what makes the result the
// same however the bytes were split.

// `ESC [` or `ESC O`, parameter bytes, a final byte. A byte that can be
// none of these cuts the sequence off: what came before is dropped and that
// byte starts afresh, so a broken sequence costs no key typed after it.
template <typename Interpret>
Step sequence_step(std::string_view s, bool quiet, Interpret interpret) {
  constexpr std::size_t start = 2;
  // The introducer with nothing after it was Alt with '[' or 'O'.
  const auto introducer_alone = [&] { return key_step(start, *alt_with(byte_at(s, 1))); };
  for (std::size_t i = start;; ++i) {
    if (i == KeyDecoder::longest_sequence) {
      Step step = drop_step(i);
      step.overlong = true;
      return step;
    }
    if (i == s.size()) {
      if (!quiet) return need_more();
      return i == start ? introducer_alone() : drop_step(i);
    }
    const std::uint8_t b = byte_at(s, i);
    if (is_parameter_byte(b)) continue;
    if (is_final_byte(b)) {
      auto key = interpret(s.substr(start, i - start), static_cast<char>(b));
      return key ? key_step(i + 1, std::move(*key)) : drop_step(i + 1);
    }
    return i == start ? introducer_alone() : drop_step(i);
  }
}

// `ESC [ [ A` to `ESC [ [ E`: F1 to F5 on the Linux console.
Step console_function_step(std::string_view s, bool quiet) {
  if (s.size() == 3) return quiet ? drop_step(3) : need_more();
  const std::uint8_t b = byte_at(s, 3);
  if (b >= 'A' && b <= 'E') return key_step(4, extended_key(function_key(b - 'A' + 1).plain));
  return b >= 0x20 && b <= 0x7E ? drop_step(4) : drop_step(3);
}

// `ESC [ M` and three raw bytes: a mouse report in the oldest form.
Step mouse_report_step(std::string_view s, bool quiet) {
  for (std::size_t i = 3; i < 6; ++i) {
    if (i == s.size()) return quiet ? drop_step(i) : need_more();
    if (byte_at(s, i) < 0x20) return drop_step(i);
  }
  return drop_step(6);
}

// One UTF-8 character. Invalid forms (stray continuation bytes, overlong
// forms, surrogates, beyond U+10FFFF) are dropped a maximal broken piece at
// a time; the byte that broke a character starts afresh.
Step utf8_step(std::string_view s, bool quiet) {
  const Utf8Char ch = decode_utf8_char(s);
  if (ch.status == Utf8Status::Cut) return quiet ? drop_step(ch.length) : need_more();
  if (ch.status == Utf8Status::Valid) {
    if (auto code = cp437_from_unicode(ch.code)) return key_step(ch.length, character_key(*code));
  }
  return drop_step(ch.length);
}

Step escape_step(std::string_view s, bool quiet) {
  if (s.size() == 1) return quiet ? key_step(1, character_key(27)) : need_more();
  const std::uint8_t next = byte_at(s, 1);
  // Two Escapes typed ahead are two Escapes.
  if (next == escape) return key_step(1, character_key(27));
  if (next == '[') {
    if (s.size() > 2 && s[2] == '[') return console_function_step(s, quiet);
    if (s.size() > 2 && s[2] == 'M') return mouse_report_step(s, quiet);
    return sequence_step(s, quiet, csi_key);
  }
  if (next == 'O') return sequence_step(s, quiet, ss3_key);
  if (next >= 0x80) {
    // Alt with a character that has no Alt code: the whole of it goes.
    Step step = utf8_step(s.substr(1), quiet);
    if (step.outcome == Outcome::NeedMore) return step;
    return drop_step(1 + step.used);
  }
  if (auto key = alt_with(next)) return key_step(2, std::move(*key));
  return drop_step(2);
}

Step decode_one(std::string_view s, bool quiet) {
  const std::uint8_t b = byte_at(s, 0);
  if (b == escape) return escape_step(s, quiet);
  if (b >= 0x80) return utf8_step(s, quiet);
  if (b == 0) return key_step(1, extended_key(ext::ctrl_2));  // Ctrl+2, Ctrl+Space, Ctrl+@
  if (b == 0x7F) return key_step(1, character_key('\b'));     // the Backspace key sends DEL
  return key_step(1, character_key(b));
}

}  // namespace

std::size_t KeyDecoder::decode(std::string_view data, bool quiet, std::vector<KeyText>& keys) {
  keys.reserve(keys.size() + data.size());
  std::size_t i = 0;
  while (i < data.size()) {
    if (skipping_) {
      const std::uint8_t b = byte_at(data, i);
      if (is_parameter_byte(b)) {
        ++i;
        continue;
      }
      skipping_ = false;
      if (is_final_byte(b)) ++i;
      continue;
    }
    if (const std::uint8_t b = byte_at(data, i); b >= 0x20 && b < 0x7F) {
      keys.push_back(character_key(b));  // the common case: typed or pasted text
      ++i;
      continue;
    }
    Step step = decode_one(data.substr(i), quiet);
    if (step.outcome == Outcome::NeedMore) break;
    i += step.used;
    if (step.outcome == Outcome::Key) keys.push_back(std::move(step.key));
    if (step.overlong) skipping_ = true;
  }
  return i;
}

std::vector<KeyText> KeyDecoder::feed(std::string_view bytes) {
  std::vector<KeyText> keys;
  if (held_.empty()) {
    const std::size_t used = decode(bytes, false, keys);
    held_.assign(bytes.substr(used));
  } else {
    std::string data = std::move(held_);
    data.append(bytes);
    const std::size_t used = decode(data, false, keys);
    held_.assign(data, used);
  }
  return keys;
}

std::vector<KeyText> KeyDecoder::flush() {
  std::vector<KeyText> keys;
  const std::string data = std::move(held_);
  held_.clear();
  decode(data, true, keys);
  skipping_ = false;
  return keys;
}

}  // namespace loramenu
