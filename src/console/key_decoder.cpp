#include "console/key_decoder.hpp"

namespace loramenu {

// Placeholder until the full decoder is built: arrows and plain bytes.
std::vector<KeyText> KeyDecoder::feed(std::string_view bytes) {
  std::vector<KeyText> keys;
  held_ += bytes;
  std::size_t i = 0;
  while (i < held_.size()) {
    if (held_[i] == '\x1b') {
      if (i + 2 >= held_.size()) break;
      const char final = held_[i + 2];
      if (final == 'A') keys.push_back(extended_key(72));
      if (final == 'B') keys.push_back(extended_key(80));
      i += 3;
      continue;
    }
    keys.push_back(character_key(static_cast<std::uint8_t>(held_[i])));
    ++i;
  }
  held_.erase(0, i);
  return keys;
}

std::vector<KeyText> KeyDecoder::flush() {
  std::vector<KeyText> keys;
  for (char c : held_) keys.push_back(character_key(static_cast<std::uint8_t>(c)));
  held_.clear();
  return keys;
}

}  // namespace loramenu
