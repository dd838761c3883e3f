/*
 * Cuts a terminal byte stream into pieces by a closed grammar and reports what falls outside it.
 * scan_output calls next_piece on what is left of the stream and moves on by the length of the
 * piece it gets back, so no piece may be empty. next_piece settles text, bell and carriage returns
 * from the first byte or two, hands ESC to escape_piece, and takes the rest as UTF-8 that must be
 * a PC glyph. Nothing carries over from one piece to the next, so the cursor's real position plays
 * no part here. The views in a piece point into the caller's buffer, which must outlive them.
 */
#include "support/output_rule.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>

#include "console/cp437.hpp"
#include "support/sgr.hpp"

namespace loramenu::testing {

// Keeps empty parts and gives at least one: "0;;37" becomes "0", "" and "37", and empty text one
// empty part. The colour check relies on this to refuse a parameter left out.
std::vector<std::string_view> split_parameters(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t semicolon = text.find(';', start);
    parts.push_back(
        text.substr(start, semicolon == std::string_view::npos ? semicolon : semicolon - start));
    if (semicolon == std::string_view::npos) return parts;
    start = semicolon + 1;
  }
}

namespace {

constexpr int model_rows = 25;
constexpr int model_cols = 80;
constexpr std::size_t problems_kept = 10;

struct Fixed {
  std::string_view bytes;
  PieceKind kind;
  int shape;  // for a charset: 1 for the DEC graphics
};

// Sequences sent whole. The modes reset comes first: it begins as a colour
// change does.
constexpr Fixed fixed_sequences[] = {
    {"\x1b[0m\x1b(B\x0f\x1b[r\x1b[?6l\x1b[4l\x1b[?1l\x1b>"
     "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l\x1b[?2004l"
     "\x1b[?1049l\x1b[?7h",
     PieceKind::ModesReset, 0},
    {"\x1b[?25l", PieceKind::HideCursor, 0},
    {"\x1b[?25h", PieceKind::ShowCursor, 0},
    {"\x1b[0 q", PieceKind::CursorShape, 0},
    {"\x1b[2 q", PieceKind::CursorShape, 2},
    {"\x1b[4 q", PieceKind::CursorShape, 4},
    {"\x1b[2J", PieceKind::Clear, 0},
    {"\x1b(0", PieceKind::Charset, 1},
    // The way out's: the first set chosen and shifted in as well.
    {"\x1b(B\x0f", PieceKind::Charset, 0},
    {"\x1b(B", PieceKind::Charset, 0},
};

// False for empty text, so std::stoi after it never meets an empty string, a sign or a space.
bool digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A number of at most three digits in [low, high], or -1.
int number_in(std::string_view text, int low, int high) {
  // Three digits at most keeps std::stoi from overflowing. Leading zeros pass here, so callers
  // that mind them look at the text themselves.
  if (!digits(text) || text.size() > 3) return -1;
  const int n = std::stoi(std::string(text));
  return n >= low && n <= high ? n : -1;
}

bool renderer_colour(std::string_view text) {
  if (!digits(text) || text.size() > 3) return false;
  const int n = std::stoi(std::string(text));
  return n == 0 || n == 1 || n == 5 || n == 7 || n == 22 || n == 25 || n == 27 ||
         (n >= 30 && n <= 37) || (n >= 40 && n <= 47) || (n >= 90 && n <= 97);
}

// The parameters of one colour change: single numbers, or 38;2;R;G;B and
// 48;2;R;G;B with a VGA colour.
bool renderer_colours(const std::vector<std::string_view>& parts) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] != "38" && parts[i] != "48") {
      if (!renderer_colour(parts[i])) return false;
      continue;
    }
    // All four operands must be there before they are read: "38;2;170;85" has four parts, so i + 4
    // is already past the end.
    if (i + 4 >= parts.size() || parts[i + 1] != "2") return false;
    int rgb[3];
    for (std::size_t k = 0; k < 3; ++k) {
      const std::string_view part = parts[i + 2 + k];
      rgb[k] = number_in(part, 0, 255);
      // Turning the number back into text refuses leading zeros: "085" reads as 85, which is not
      // what was sent.
      if (rgb[k] < 0 || std::to_string(rgb[k]) != part) return false;
    }
    // The VGA's 16 are the only RGB values the renderer sends.
    if (pc_colour_of_rgb(rgb[0], rgb[1], rgb[2]) == no_pc_colour) return false;
    // Skips the operands; the loop's own step passes the 38 or 48. In "38;2;170;85;0;5", i goes
    // from 0 to 4 and then to 5, the blink.
    i += 4;
  }
  return true;
}

// Takes at least one byte, so that a scan gets past whatever is wrong.
OutputPiece broken(std::string_view bytes, std::size_t length, std::string problem) {
  OutputPiece piece;
  piece.kind = PieceKind::Broken;
  piece.bytes = bytes.substr(0, std::max<std::size_t>(length, 1));
  piece.problem = std::move(problem);
  return piece;
}

// How far an escape sequence that is not ours runs: a CSI to its final
// byte, anything else to the byte after its intermediates.
std::size_t foreign_length(std::string_view bytes) {
  std::size_t end = 1;
  if (bytes.size() > 1 && bytes[1] == '[') {
    end = 2;
    while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
  } else {
    while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x2f) ++end;
  }
  // end stands on the final byte, so one more takes it in; the minimum covers a sequence cut off
  // before it. "ESC[?1049h" stops at index 7 and gives 8.
  return std::min(end + 1, bytes.size());
}

OutputPiece escape_piece(std::string_view bytes) {
  for (const Fixed& fixed : fixed_sequences) {
    // The first match wins, so a longer sequence must stand in the table before its own beginning:
    // with ESC(B first, the 0x0f after it would be left over as a stray control.
    if (bytes.substr(0, fixed.bytes.size()) != fixed.bytes) continue;
    OutputPiece piece;
    piece.kind = fixed.kind;
    piece.bytes = bytes.substr(0, fixed.bytes.size());
    if (fixed.kind == PieceKind::Charset)
      piece.graphics = fixed.shape == 1;
    else
      piece.shape = fixed.shape;
    return piece;
  }
  const std::string not_ours = "an escape sequence the program does not make";
  if (bytes.substr(0, 2) != "\x1b[") return broken(bytes, foreign_length(bytes), not_ours);
  std::size_t end = 2;
  // Stops at index 40. A longer run leaves end on a digit or semicolon, which is none of the final
  // bytes below, and so comes out as not ours.
  while (end < bytes.size() && end < 40 &&
         ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';'))
    ++end;
  // Must come before the reads of bytes[end] below.
  if (end >= bytes.size()) return broken(bytes, bytes.size(), "an escape sequence cut off");
  const std::string_view parameters = bytes.substr(2, end - 2);
  const std::vector<std::string_view> parts = split_parameters(parameters);
  OutputPiece piece;
  piece.bytes = bytes.substr(0, end + 1);
  if (bytes[end] == 'H') {
    // Row and column of the 25 x 80 model; either may be left out as 1.
    piece.kind = PieceKind::CursorMove;
    if (parameters.empty()) return piece;
    // With "7" alone the column keeps its default of 1. A failed number leaves -1 in piece, which
    // is then dropped for a broken one.
    if (parts.size() > 2 || (piece.row = number_in(parts[0], 1, model_rows)) < 0 ||
        (parts.size() == 2 && (piece.col = number_in(parts[1], 1, model_cols)) < 0))
      return broken(bytes, end + 1, "a cursor move outside the 25 x 80 screen");
    return piece;
  }
  if (bytes[end] == 'm') {
    piece.kind = PieceKind::Colours;
    piece.parameters = parameters;
    if (parameters.empty() || !renderer_colours(parts))
      return broken(bytes, end + 1, "a colour change the program does not make");
    return piece;
  }
  // A count as the renderer writes it: left out for 1, else 2 to `most`.
  auto counted = [&](PieceKind kind, int most, const char* what) {
    piece.kind = kind;
    if (parameters.empty()) return piece;
    piece.count = number_in(parameters, 2, most);
    // "1" fails the lower bound, and "02" would pass as 2 but for the look at its first digit.
    if (piece.count < 0 || parameters[0] == '0')
      return broken(bytes, end + 1, std::string("a ") + what + " the program does not make");
    return piece;
  };
  // From column 1 the furthest move is 79, while an erase may count 80 because it includes the
  // cursor's own cell.
  if (bytes[end] == 'C') return counted(PieceKind::CursorForward, model_cols - 1, "cursor move");
  if (bytes[end] == 'B') return counted(PieceKind::CursorDown, model_rows - 1, "cursor move");
  if (bytes[end] == 'A') return counted(PieceKind::CursorUp, model_rows - 1, "cursor move");
  if (bytes[end] == 'X') return counted(PieceKind::EraseChars, model_cols, "erase");
  if (bytes[end] == 'K' || bytes[end] == 'J') {
    piece.kind = bytes[end] == 'K' ? PieceKind::EraseLine : PieceKind::EraseBelow;
    if (!parameters.empty()) return broken(bytes, end + 1, "an erase the program does not make");
    return piece;
  }
  // Private modes end here too: the parameter loop stops at the "?", which is no final byte above.
  return broken(bytes, foreign_length(bytes), not_ours);
}

// Decodes one UTF-8 character strictly: no overlong forms, surrogates or
// values past U+10FFFF. Returns its length, or 0.
std::size_t decode_utf8(std::string_view bytes, char32_t& out) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  std::size_t length;
  char32_t min;
  // 0xc0 and 0xc1 could only begin overlong forms, so they are no lead bytes here.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    min = 0x80;
    out = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    min = 0x800;
    out = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    min = 0x10000;
    out = lead & 0x07;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    // Each continuation byte adds six bits: e2 95 94 goes from 0x2 to 0x95 to 0x2554.
    out = (out << 6) | (byte(i) & 0x3f);
  }
  // Catches what well-formed bytes can still spell: e0 80 80 gives 0, below 0x800, and ed a0 80
  // gives the surrogate 0xd800.
  if (out < min || out > 0x10ffff || (out >= 0xd800 && out <= 0xdfff)) return 0;
  return length;
}

// Built on the first call and kept; codes that share a glyph fall together in the set.
const std::set<char32_t>& glyphs() {
  static const std::set<char32_t> set = [] {
    std::set<char32_t> all;
    for (int code = 0; code < 256; ++code) all.insert(cp437_glyph(static_cast<std::uint8_t>(code)));
    return all;
  }();
  return set;
}

std::string hex_around(std::string_view bytes, std::size_t at) {
  // The test keeps the unsigned subtraction from wrapping near the start.
  const std::size_t from = at < 24 ? 0 : at - 24;
  const std::size_t to = std::min(bytes.size(), at + 24);
  std::string text;
  char buffer[8];
  for (std::size_t i = from; i < to; ++i) {
    // Brackets mark the byte at fault. The cast stops a byte from 0x80 up being sign-extended into
    // more digits than two.
    std::snprintf(buffer, sizeof buffer, i == at ? "[%02x]" : " %02x",
                  static_cast<unsigned char>(bytes[i]));
    text += buffer;
  }
  return text;
}

}  // namespace

// Reads bytes[0] unchecked, so the caller must not pass an empty view.
OutputPiece next_piece(std::string_view bytes) {
  const auto byte = static_cast<unsigned char>(bytes[0]);
  if (byte >= 0x20 && byte <= 0x7e) {
    std::size_t end = 1;
    while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x7e) ++end;
    OutputPiece piece;
    piece.kind = PieceKind::Text;
    piece.bytes = bytes.substr(0, end);
    return piece;
  }
  // Tried before the lone carriage return, which would otherwise leave the line feed to be caught
  // as a control.
  if (byte == '\r' && bytes.size() > 1 && bytes[1] == '\n') {
    OutputPiece piece;
    piece.kind = PieceKind::NextLine;
    piece.bytes = bytes.substr(0, 2);
    return piece;
  }
  if (byte == 0x07 || byte == '\r') {
    OutputPiece piece;
    piece.kind = byte == 0x07 ? PieceKind::Bell : PieceKind::CarriageReturn;
    piece.bytes = bytes.substr(0, 1);
    return piece;
  }
  if (byte == 0x1b) return escape_piece(bytes);
  char32_t cp = 0;
  if (const std::size_t length = decode_utf8(bytes, cp)) {
    if (glyphs().count(cp) == 0) {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04lX", static_cast<unsigned long>(cp));
      // Takes the whole character, so its continuation bytes are not reported again one by one.
      return broken(bytes, length, std::string(name) + " is no glyph of the PC character set");
    }
    OutputPiece piece;
    piece.kind = PieceKind::Glyph;
    piece.bytes = bytes.substr(0, length);
    return piece;
  }
  return broken(bytes, 1, "a control or a byte that is not UTF-8");
}

OutputScan scan_output(std::string_view bytes) {
  OutputScan scan;
  for (std::size_t at = 0; at < bytes.size();) {
    const OutputPiece piece = next_piece(bytes.substr(at));
    switch (piece.kind) {
      case PieceKind::Broken:
        // Every broken piece is counted, but only the first ten get a message: 50 stray line feeds
        // give broken 50 and ten problems.
        if (scan.broken++ < problems_kept)
          scan.problems.push_back(piece.problem + ", at byte " + std::to_string(at) + " of " +
                                  std::to_string(bytes.size()) + ":" + hex_around(bytes, at));
        break;
      case PieceKind::Bell: ++scan.bells; break;
      case PieceKind::Clear: ++scan.clears; break;
      case PieceKind::EraseBelow:
      case PieceKind::EraseLine:
      case PieceKind::EraseChars: ++scan.erases; break;
      case PieceKind::ModesReset: ++scan.modes_resets; break;
      default: break;
    }
    at += piece.bytes.size();
  }
  return scan;
}

::testing::AssertionResult follows_output_rule(std::string_view bytes) {
  const OutputScan scan = scan_output(bytes);
  // Empty output passes, so a test that expects output must check for it separately.
  if (scan.broken == 0) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << scan.broken << " piece(s) of the output break the rule";
  for (const std::string& problem : scan.problems) failure << "\n  " << problem;
  return failure;
}

}  // namespace loramenu::testing
