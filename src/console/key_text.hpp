// What a key press gives the program: nothing, one character code, or a zero
// followed by the key's extended code for a key that yields no character.
#pragma once

#include <cstdint>
#include <string>

namespace loramenu {

using KeyText = std::string;

inline KeyText character_key(std::uint8_t code) { return KeyText(1, static_cast<char>(code)); }
inline KeyText extended_key(std::uint8_t code) { return KeyText{'\0', static_cast<char>(code)}; }
inline bool is_extended(const KeyText& key) { return key.size() == 2 && key[0] == '\0'; }
inline std::uint8_t extended_code(const KeyText& key) { return static_cast<std::uint8_t>(key[1]); }
inline std::uint8_t character_code(const KeyText& key) { return static_cast<std::uint8_t>(key[0]); }

// Extended codes with a name in the program.
namespace ext {
constexpr std::uint8_t ctrl_2 = 3, shift_tab = 15, f1 = 59, f10 = 68, home = 71, up = 72,
                       page_up = 73, left = 75, right = 77, end = 79, down = 80, page_down = 81,
                       insert = 82, del = 83, ctrl_prtsc = 114, ctrl_left = 115, ctrl_right = 116,
                       ctrl_end = 117, ctrl_page_down = 118, ctrl_home = 119, ctrl_page_up = 132,
                       f11 = 133, f12 = 134, ctrl_up = 141, ctrl_down = 145, alt_up = 152,
                       alt_down = 160;
}  // namespace ext

}  // namespace loramenu
