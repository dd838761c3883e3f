#include "support/virtual_terminal.hpp"

#include <cstdlib>
#include <sstream>

namespace loramenu::testing {

namespace {
constexpr int pc_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
}

VirtualTerminal::VirtualTerminal(int cols, int rows)
    : cols_(cols), rows_(rows), cells_(static_cast<std::size_t>(cols * rows)) {}

std::string VirtualTerminal::row_text(int row) const {
  std::string text;
  for (int c = 1; c <= cols_; ++c) text += cell(row, c).glyph;
  return text;
}

void VirtualTerminal::put(const std::string& glyph) {
  if (pending_wrap_) {
    // The renderer promises never to lean on autowrap.
    violations_.push_back("autowrap used at row " + std::to_string(row_));
    pending_wrap_ = false;
    col_ = 1;
    if (row_ < rows_) ++row_;
  }
  TerminalCell c = pen_;
  c.glyph = glyph;
  cells_[idx(row_, col_)] = c;
  if (col_ == cols_)
    pending_wrap_ = true;
  else
    ++col_;
}

void VirtualTerminal::sgr(const std::string& params) {
  std::stringstream in(params);
  std::string part;
  while (std::getline(in, part, ';')) {
    const int n = part.empty() ? 0 : std::atoi(part.c_str());
    if (n == 0)
      pen_ = TerminalCell{};
    else if (n == 5)
      pen_.blink = true;
    else if (n == 25)
      pen_.blink = false;
    else if (n >= 30 && n <= 37)
      pen_.fg = pc_of_ansi[n - 30];
    else if (n >= 90 && n <= 97)
      pen_.fg = 8 + pc_of_ansi[n - 90];
    else if (n >= 40 && n <= 47)
      pen_.bg = pc_of_ansi[n - 40];
    else
      violations_.push_back("SGR " + part);
  }
}

void VirtualTerminal::apply(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1B) {
      if (i + 1 < bytes.size() && bytes[i + 1] == '[') {
        std::size_t j = i + 2;
        std::string params;
        while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';' ||
                                    bytes[j] == '?' || bytes[j] == ' '))
          params += bytes[j++];
        if (j >= bytes.size()) {
          violations_.push_back("cut-off sequence");
          return;
        }
        const char final = bytes[j];
        if (final == 'H') {
          const auto semi = params.find(';');
          row_ = params.empty() ? 1 : std::atoi(params.substr(0, semi).c_str());
          col_ = semi == std::string::npos ? 1 : std::atoi(params.substr(semi + 1).c_str());
          pending_wrap_ = false;
        } else if (final == 'm') {
          sgr(params);
        } else if (final == 'J' && params == "2") {
          ++clears_;
          for (auto& c : cells_) c = TerminalCell{};
        } else if (final == 'l' && params == "?25") {
          visible_ = false;
        } else if (final == 'h' && params == "?25") {
          visible_ = true;
        } else if (final == 'q' && params.size() == 2 && params[1] == ' ') {
          shape_ = params[0] - '0';
        } else {
          violations_.push_back("sequence ESC[" + params + final);
        }
        i = j + 1;
        continue;
      }
      violations_.push_back("lone ESC");
      ++i;
      continue;
    }
    if (b == 0x07) {
      ++bells_;
      ++i;
      continue;
    }
    if (b < 0x20 || b == 0x7F) {
      violations_.push_back("control byte " + std::to_string(b));
      ++i;
      continue;
    }
    std::size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    const std::string glyph(bytes.substr(i, length));
    // C1 controls encoded in UTF-8 would act on some terminals.
    if (length == 2 && b == 0xC2 && static_cast<unsigned char>(glyph[1]) < 0xA0)
      violations_.push_back("C1 control");
    put(glyph);
    i += length;
  }
}

}  // namespace loramenu::testing
