#include "support/sgr.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace loramenu::testing {

namespace {

// The mapping is its own inverse.
constexpr int pc_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::vector<std::string> split(std::string_view text, char by) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(by, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

// An empty parameter is 0, as terminals read it; anything not a number -1.
long number_or_zero(const std::string& text) {
  if (text.empty()) return 0;
  char* end = nullptr;
  const long n = std::strtol(text.c_str(), &end, 10);
  return end && *end == '\0' ? n : -1;
}

// An extended colour (38/48) in either form: its value, or no_pc_colour for
// RGB and anything not in the 16 PC colours.
int extended_colour(const std::vector<long>& params) {
  if (params.size() >= 2 && params[0] == 5) return pc_colour_of_ansi(params[1]);
  return no_pc_colour;
}

}  // namespace

int pc_colour_of_ansi(long index) {
  if (index >= 0 && index < 8) return pc_of_ansi[index];
  if (index >= 8 && index < 16) return 8 + pc_of_ansi[index - 8];
  return no_pc_colour;
}

void apply_sgr(Pen& pen, std::string_view parameters) {
  const std::vector<std::string> params = split(parameters, ';');
  for (std::size_t i = 0; i < params.size(); ++i) {
    const std::string& param = params[i];
    if (param.find(':') != std::string::npos) {
      // Colon forms: sub-parameters of one attribute. Only colours matter;
      // "4:3" is an underline style and "5:3" overline, not blink.
      const std::vector<std::string> sub = split(param, ':');
      const long code = number_or_zero(sub[0]);
      if (code == 38 || code == 48) {
        std::vector<long> rest;
        for (std::size_t j = 1; j < sub.size(); ++j) rest.push_back(number_or_zero(sub[j]));
        (code == 38 ? pen.fg : pen.bg) = extended_colour(rest);
      }
      continue;
    }
    const long code = number_or_zero(param);
    if (code == 0) {
      pen = Pen{};
    } else if (code == 1) {
      pen.bold = true;
    } else if (code == 22) {
      pen.bold = false;
    } else if (code == 5 || code == 6) {
      pen.blink = true;
    } else if (code == 25) {
      pen.blink = false;
    } else if (code == 7) {
      pen.reverse = true;
    } else if (code == 27) {
      pen.reverse = false;
    } else if (code >= 30 && code <= 37) {
      pen.fg = pc_of_ansi[code - 30];
    } else if (code == 39) {
      pen.fg = default_colour;
    } else if (code >= 40 && code <= 47) {
      pen.bg = pc_of_ansi[code - 40];
    } else if (code == 49) {
      pen.bg = default_colour;
    } else if (code >= 90 && code <= 97) {
      pen.fg = 8 + pc_of_ansi[code - 90];
    } else if (code >= 100 && code <= 107) {
      pen.bg = 8 + pc_of_ansi[code - 100];
    } else if (code == 38 || code == 48) {
      // Semicolon form: 5;N or 2;R;G;B follow as parameters of their own.
      std::vector<long> rest;
      const long kind = i + 1 < params.size() ? number_or_zero(params[i + 1]) : -1;
      const std::size_t count = kind == 5 ? 2 : kind == 2 ? 4 : 1;
      for (std::size_t j = 1; j <= count && i + j < params.size(); ++j)
        rest.push_back(number_or_zero(params[i + j]));
      i += std::min(count, params.size() - 1 - i);
      (code == 38 ? pen.fg : pen.bg) = extended_colour(rest);
    }
  }
}

}  // namespace loramenu::testing
