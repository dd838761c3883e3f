#include "console/key_buffer.hpp"

#include <algorithm>

namespace loramenu {

bool is_meaningful_key(const KeyText& key) {
  if (key.size() == 1) return static_cast<std::uint8_t>(key[0]) != 253;
  if (!is_extended(key)) return false;
  const int code = extended_code(key);
  return code == 3 || code == 15 || (code >= 16 && code <= 25) || (code >= 30 && code <= 38) ||
         (code >= 44 && code <= 50) || (code >= 59 && code <= 68) || (code >= 71 && code <= 73) ||
         code == 75 || code == 77 || (code >= 79 && code <= 140);
}

bool KeyBuffer::has_room() {
  // Keys held back behind a paced press wait for the program either way:
  // what comes after them waits as well in the kernel as here.
  if (!held_.empty()) return false;
  // Once full, not again until half of it is free, so that a flood is read
  // in large reads rather than in one for every key the program takes.
  if (buffer_.size() >= capacity)
    full_ = true;
  else if (buffer_.size() <= capacity / 2)
    full_ = false;
  return !full_;
}

void KeyBuffer::input_byte(std::uint8_t byte) {
  input_.push_back(byte);
  input_wanted_ = false;
}

void KeyBuffer::input_ended() { input_ended_ = true; }

bool KeyBuffer::push(KeyText key) {
  if (redirected_) return false;
  buffer_.push_back(std::move(key));
  return true;
}

KeyText KeyBuffer::take_held() {
  KeyText key = std::move(held_.front());
  held_.pop_front();
  return key;
}

std::optional<KeyText> KeyBuffer::take() {
  if (redirected_) {
    if (input_.empty()) return std::nullopt;
    const std::uint8_t byte = input_.front();
    input_.pop_front();
    return character_key(byte);
  }
  return take_any_key();
}

std::optional<KeyText> KeyBuffer::take_key() {
  while (auto key = take())
    if (redirected_ || is_meaningful_key(*key)) return key;
  return std::nullopt;
}

std::optional<KeyText> KeyBuffer::take_character_key() {
  while (auto key = take_key())
    if (key->size() == 1) return key;
  return std::nullopt;
}

bool KeyBuffer::key_waiting() const {
  if (redirected_) return !input_.empty();
  return std::any_of(buffer_.begin(), buffer_.end(), is_meaningful_key);
}

std::optional<KeyText> KeyBuffer::take_any_key() {
  if (buffer_.empty()) return std::nullopt;
  KeyText key = std::move(buffer_.front());
  buffer_.pop_front();
  return key;
}

bool KeyBuffer::has_news() const {
  return (redirected_ ? !input_.empty() : !buffer_.empty()) || at_end_of_input();
}

void KeyBuffer::want_input() {
  if (redirected_ && !input_ended_) input_wanted_ = true;
}

void KeyBuffer::flush() {
  buffer_.clear();
  held_.clear();
}

}  // namespace loramenu
