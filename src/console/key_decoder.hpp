// Terminal bytes to key texts: characters as themselves, escape sequences
// as a zero and the key's extended code, UTF-8 characters that the PC
// character set has as their code. A state machine fed bytes and told when
// the terminal has been quiet; it never reads a descriptor itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/key_text.hpp"

namespace loramenu {

class KeyDecoder {
 public:
  // The keys that these bytes complete, oldest first. An incomplete
  // sequence is held until more bytes or a quiet spell come.
  std::vector<KeyText> feed(std::string_view bytes);
  // The terminal has been quiet for the escape timeout: what is held is
  // taken as typed (a lone Escape, say).
  std::vector<KeyText> flush();
  // Whether an incomplete sequence is held.
  bool waiting() const { return !held_.empty(); }

  // How long a held sequence may wait for the rest of it.
  static constexpr int escape_timeout_ms = 30;

 private:
  std::string held_;
};

}  // namespace loramenu
