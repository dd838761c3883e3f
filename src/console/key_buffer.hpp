// The keyboard buffer: the keys typed and not yet taken, oldest first, or,
// while standard input is redirected, its bytes, each byte a key. Keys of
// a read that wait behind a paced arrow press are kept here too, out of the
// reads' sight until the arrow events let them go on (arrow_events decides
// when). Nothing here waits: the reads that wait are the program's
// (control/), and the key reader (host/) fills the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "console/key_text.hpp"

namespace loramenu {

// Whether a key is one the reads return; every other key is dropped when it
// is taken from the buffer.
bool is_meaningful_key(const KeyText& key);

class KeyBuffer {
 public:
  // ---- the key reader ----

  // Whether the reader may read more keys from the terminal. Once the
  // buffer holds `capacity` keys it may not until half of them have been
  // taken, and the keys wait with the kernel; nor while keys are held.
  bool has_room();
  static constexpr std::size_t capacity = 4096;
  // One byte of redirected standard input, and its end.
  void input_byte(std::uint8_t byte);
  void input_ended();
  // Redirected input is read only when the program waits for a key from
  // it, one byte at a time, so that what it does not read is left for a
  // command it runs. The reader asks this before it reads.
  bool input_wanted() const { return input_wanted_; }
  // Keys come from standard input instead of the terminal.
  void set_redirected(bool redirected) { redirected_ = redirected; }
  bool redirected() const { return redirected_; }

  // ---- the arrow events, which route the keys of a read ----

  // A typed key goes to the buffer (nowhere, when keys come from
  // redirected input: only the trapped arrows come from the terminal then);
  // true when it is kept.
  bool push(KeyText key);
  // A key waits behind a paced press, in order.
  void hold(KeyText key) { held_.push_back(std::move(key)); }
  bool holds_keys() const { return !held_.empty(); }
  const KeyText& first_held() const { return held_.front(); }
  KeyText take_held();
  // No terminal key waits to be taken.
  bool empty() const { return buffer_.empty(); }

  // ---- the program ----

  // The next key, extended ones included (with redirected input, the next
  // byte that has come); keys without a meaning are dropped as they come
  // to the front.
  std::optional<KeyText> take_key();
  // The next key that yields a character; keys without one are skipped.
  std::optional<KeyText> take_character_key();
  // Whether take_key would give a key now.
  bool key_waiting() const;
  // Any key at all from the terminal's buffer, as the terminal sent it.
  std::optional<KeyText> take_any_key();
  // Redirected input has ended and every byte of it has been taken.
  bool at_end_of_input() const { return redirected_ && input_.empty() && input_ended_; }
  // A key, a byte of redirected input, or its end, can be taken.
  bool has_news() const;
  // The program is about to sleep: with redirected input, the reader may
  // bring its next byte.
  void want_input();
  // Drops every key that waits, held ones included.
  void flush();

 private:
  std::optional<KeyText> take();

  std::deque<KeyText> buffer_;
  std::deque<KeyText> held_;
  // The reader has been refused room, until half of it is free again.
  bool full_ = false;
  std::deque<std::uint8_t> input_;
  bool redirected_ = false;
  bool input_ended_ = false;
  bool input_wanted_ = false;
};

}  // namespace loramenu
