// Decoding throughput of the key decoder: a large paste in one read, a
// stream of cursor keys, typed UTF-8 text, and the same mix in the small
// reads that a terminal delivers while someone types.
#include <benchmark/benchmark.h>

#include <string>

#include "console/key_decoder.hpp"

namespace {

using loramenu::KeyDecoder;

// Adds whole pieces only, so no sequence is cut at the end and the result may exceed size by less
// than one piece. The piece must not be empty, or the loop would not end.
std::string repeated(const std::string& piece, std::size_t size) {
  std::string out;
  while (out.size() < size) out += piece;
  return out;
}

const std::string& paste() {
  static const std::string s =
      repeated("The quick brown fox jumps over the lazy dog.\r", 64 * 1024);
  return s;
}
const std::string& cursor_keys() {
  static const std::string s =
      repeated("\x1b[A\x1b[B\x1bOC\x1b[1;5D\x1b[5~\x1b[6~\x1b[15;2~\x1bOP\x1b[H\x1b[4~", 64 * 1024);
  return s;
}
const std::string& utf8_text() {
  // A hex escape runs on through every hex digit after it, so the character that follows one here
  // must not be 0-9 or a-f.
  static const std::string s =
      repeated("caf\xc3\xa9 \xe2\x96\x91\xcf\x80 na\xc3\xafve \xe2\x82\xac ", 64 * 1024);
  return s;
}
const std::string& mixed() {
  static const std::string s = repeated(
      "ls -l\r\x1b[A\x1b[A\r\x1bx\xc3\xa9\x7f\x1b[200~pasted\x1b[201~\x1b[<0;3;4M\t", 64 * 1024);
  return s;
}

void decode_in_reads(benchmark::State& state, const std::string& input) {
  const auto read_size = static_cast<std::size_t>(state.range(0));
  std::size_t keys = 0;
  for (auto _ : state) {
    // A new decoder for each iteration, so nothing held back from one pass can change the next.
    KeyDecoder decoder;
    // substr shortens the last read. The paste is 1,457 pieces of 45 bytes, 65,565 in all: at 4096
    // that makes 16 full reads and one of 29.
    for (std::size_t at = 0; at < input.size(); at += read_size)
      keys += decoder.feed(std::string_view(input).substr(at, read_size)).size();
    keys += decoder.flush().size();
    benchmark::DoNotOptimize(keys);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  state.counters["keys/s"] =
      benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kIsRate);
}

void BM_DecodePaste(benchmark::State& state) { decode_in_reads(state, paste()); }
void BM_DecodeCursorKeys(benchmark::State& state) { decode_in_reads(state, cursor_keys()); }
void BM_DecodeUtf8Text(benchmark::State& state) { decode_in_reads(state, utf8_text()); }
void BM_DecodeMixed(benchmark::State& state) { decode_in_reads(state, mixed()); }

}  // namespace

BENCHMARK(BM_DecodePaste)->Arg(4096)->Arg(1);
// With reads of 3 the first four keys (3, 3, 3 and 6 bytes) end on a read's border, but the fifth
// is cut before its final ~.
BENCHMARK(BM_DecodeCursorKeys)->Arg(4096)->Arg(3);
BENCHMARK(BM_DecodeUtf8Text)->Arg(4096);
// The first read of 7 ends just after the ESC of the first arrow.
BENCHMARK(BM_DecodeMixed)->Arg(4096)->Arg(7);
