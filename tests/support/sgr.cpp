#include "support/sgr.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/libvterm_terminal.hpp"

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

// An extended colour (38/48) in either form: its PC colour, or
// no_pc_colour for anything not in the 16 PC colours. `rgb` says which form.
int extended_colour(const std::vector<long>& params, bool& rgb) {
  rgb = !params.empty() && params[0] == 2;
  if (params.size() >= 2 && params[0] == 5) return pc_colour_of_ansi(params[1]);
  // 38:2::R:G:B leaves a colour space out; 38;2;R;G;B has none.
  if (rgb && params.size() >= 5) return pc_colour_of_rgb(params[2], params[3], params[4]);
  if (rgb && params.size() == 4) return pc_colour_of_rgb(params[1], params[2], params[3]);
  return no_pc_colour;
}

void set_extended(Pen& pen, long code, const std::vector<long>& params) {
  bool rgb = false;
  const int colour = extended_colour(params, rgb);
  (code == 38 ? pen.fg : pen.bg) = colour;
  (code == 38 ? pen.fg_rgb : pen.bg_rgb) = rgb;
}

}  // namespace

int pc_colour_of_rgb(std::uint32_t rgb) {
  for (int pc = 0; pc < 16; ++pc)
    if (vga_rgb[pc] == rgb) return pc;
  return no_pc_colour;
}

int pc_colour_of_rgb(long red, long green, long blue) {
  if (red < 0 || red > 255 || green < 0 || green > 255 || blue < 0 || blue > 255)
    return no_pc_colour;
  return pc_colour_of_rgb(static_cast<std::uint32_t>((red << 16) | (green << 8) | blue));
}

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
        set_extended(pen, code, rest);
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
      pen.fg_rgb = false;
    } else if (code == 39) {
      pen.fg = default_colour;
      pen.fg_rgb = false;
    } else if (code >= 40 && code <= 47) {
      pen.bg = pc_of_ansi[code - 40];
      pen.bg_rgb = false;
    } else if (code == 49) {
      pen.bg = default_colour;
      pen.bg_rgb = false;
    } else if (code >= 90 && code <= 97) {
      pen.fg = 8 + pc_of_ansi[code - 90];
      pen.fg_rgb = false;
    } else if (code >= 100 && code <= 107) {
      pen.bg = 8 + pc_of_ansi[code - 100];
      pen.bg_rgb = false;
    } else if (code == 38 || code == 48) {
      // Semicolon form: 5;N or 2;R;G;B follow as parameters of their own.
      std::vector<long> rest;
      const long kind = i + 1 < params.size() ? number_or_zero(params[i + 1]) : -1;
      const std::size_t count = kind == 5 ? 2 : kind == 2 ? 4 : 1;
      for (std::size_t j = 1; j <= count && i + j < params.size(); ++j)
        rest.push_back(number_or_zero(params[i + j]));
      i += std::min(count, params.size() - 1 - i);
      // The semicolon form has no colour space to leave out.
      if (kind == 2 && rest.size() == 4) rest.insert(rest.begin() + 1, 0);
      set_extended(pen, code, rest);
    }
  }
}

}  // namespace loramenu::testing
