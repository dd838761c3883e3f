// Terminal bytes to key texts: characters as themselves, escape sequences
// as a zero and the key's extended code, UTF-8 characters that the PC
// character set has as their code. A state machine fed bytes and told when
// the terminal has been quiet; it never reads a descriptor itself (the key
// reader in host/ does) and never decides which keys mean something (the
// keyboard drops extended codes that the reads do not return).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_text.hpp"

namespace loramenu {

class KeyDecoder {
 public:
  // The keys that these bytes complete, oldest first. An incomplete
  // sequence is held until more bytes or a quiet spell come. However the
  // bytes are split between calls, the same keys come out.
  std::vector<KeyText> feed(std::string_view bytes);
  // The terminal has been quiet for the escape timeout: what is held is
  // taken as typed (a lone Escape, say) or, if it is the start of a
  // sequence that was cut off, dropped.
  std::vector<KeyText> flush();
  // Whether the decoder wants flush() after a quiet spell: it holds an
  // incomplete sequence, or is throwing away the rest of an overlong one.
  bool waiting() const { return !held_.empty() || skipping_; }
  // How many bytes are held; never more than longest_sequence.
  std::size_t held_bytes() const { return held_.size(); }

  // How long a held sequence may wait for the rest of it.
  static constexpr int escape_timeout_ms = 30;
  // No key sequence is anywhere near this long; anything that runs longer
  // is dropped, which bounds what is held.
  static constexpr std::size_t longest_sequence = 32;

 private:
  // Decodes keys from the front of data; returns how many bytes it used.
  std::size_t decode(std::string_view data, bool quiet, std::vector<KeyText>& keys);

  std::string held_;
  // In the tail of an overlong sequence: its remaining parameter bytes and
  // its final byte are thrown away too, so that none of them leaks as a key.
  bool skipping_ = false;
};

}  // namespace loramenu
