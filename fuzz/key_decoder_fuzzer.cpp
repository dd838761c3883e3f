// Feeds the key decoder arbitrary bytes and traps when it holds more than
// the longest sequence, yields more keys than bytes, yields a malformed key
// text, leaves anything held after a quiet spell, or decodes differently
// when the same bytes arrive split into other reads.
//
// Input: the first byte seeds the read sizes and says where quiet spells
// fall; the rest is what the terminal sends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "console/key_decoder.hpp"

namespace {

using loramenu::KeyDecoder;
using loramenu::KeyText;
using Keys = std::vector<KeyText>;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// A small generator, so that read sizes follow from the input alone.
struct Sizes {
  std::uint32_t state;
  std::size_t next(std::size_t most) {
    state = state * 1103515245u + 12345u;
    return 1 + (state >> 16) % most;
  }
};

void check_key(const KeyText& key) {
  check(key.size() == 1 || (key.size() == 2 && key[0] == '\0' && key[1] != '\0'));
}

// One read of the terminal: the decoder takes every byte or holds it.
void feed(KeyDecoder& decoder, std::string_view bytes, Keys& keys) {
  const std::size_t held_before = decoder.held_bytes();
  const Keys got = decoder.feed(bytes);
  check(decoder.held_bytes() <= KeyDecoder::longest_sequence);
  check(decoder.held_bytes() <= held_before + bytes.size());
  // What is held is waiting for more, never stuck.
  check(decoder.held_bytes() == 0 || decoder.waiting());
  // Every key uses at least one byte of its own.
  check(got.size() <= held_before + bytes.size() - decoder.held_bytes());
  for (const KeyText& key : got) check_key(key);
  keys.insert(keys.end(), got.begin(), got.end());
}

void quiet(KeyDecoder& decoder, Keys& keys) {
  const std::size_t held = decoder.held_bytes();
  const Keys got = decoder.flush();
  check(!decoder.waiting() && decoder.held_bytes() == 0);
  check(got.size() <= held);
  for (const KeyText& key : got) check_key(key);
  keys.insert(keys.end(), got.begin(), got.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t seed = data[0];
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);

  // Where the terminal falls quiet: after every segment. With the seed's top
  // bit clear the whole stream is one segment.
  std::vector<std::string_view> segments;
  Sizes cuts{seed};
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t length = (seed & 0x80) ? cuts.next(48) : stream.size();
    segments.push_back(stream.substr(at, length));
    at += segments.back().size();
  }

  // Each segment in one read.
  KeyDecoder whole;
  Keys expected;
  for (std::string_view segment : segments) {
    feed(whole, segment, expected);
    quiet(whole, expected);
  }

  // Each segment in reads of sizes from the seed.
  KeyDecoder chunked;
  Keys keys;
  Sizes reads{static_cast<std::uint32_t>(seed) * 7919u + 1u};
  for (std::string_view segment : segments) {
    while (!segment.empty()) {
      const std::size_t length = reads.next(1 + (seed & 0x0F));
      feed(chunked, segment.substr(0, length), keys);
      segment.remove_prefix(std::min(length, segment.size()));
    }
    quiet(chunked, keys);
  }
  check(keys == expected);

  // Each byte in a read of its own.
  KeyDecoder bytewise;
  keys.clear();
  for (std::string_view segment : segments) {
    for (std::size_t i = 0; i < segment.size(); ++i) feed(bytewise, segment.substr(i, 1), keys);
    quiet(bytewise, keys);
  }
  check(keys == expected);
  return 0;
}
