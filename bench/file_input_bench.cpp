// Throughput of the field and line reader over a large in-memory file, and
// how many reads of the file service it costs per 512 bytes.
#include <benchmark/benchmark.h>

#include <string>

#include "commands/input_files.hpp"
#include "support/fake_file_service.hpp"

namespace {

using namespace loramenu;

// 8u << 20 is 8,388,608 bytes. The generators test the size before they add a record, so a text
// ends up at this size or over it by less than one record.
constexpr std::size_t file_size = 8u << 20;

std::string command_records() {
  std::string text;
  // The second field is quoted, holds a comma of its own and has blanks outside its quotes, so a
  // reader cannot get by with splitting at commas.
  for (int i = 0; text.size() < file_size; ++i)
    text += "Entry " + std::to_string(i) + ",  \"run " + std::to_string(i) + ".bat, now\" ,1\r\n";
  return text;
}

std::string text_lines(const char* line_end = "\r\n") {
  std::string text;
  for (int i = 0; text.size() < file_size; ++i)
    text += "Line " + std::to_string(i) +
            " of a long document, with some words and commas, \"quotes\" too." + line_end;
  return text;
}

template <typename Read>
void read_whole_file(benchmark::State& state, const std::string& contents, Read read) {
  testing::FakeFileService service;
  service.add_file("C:\\BENCH.TXT", contents);
  InputFiles files(service);
  std::size_t texts = 0;
  // Opening and closing lie inside the timed loop, so each iteration reads the file from its start
  // and pays for both.
  for (auto _ : state) {
    files.open_for_reading(1, "BENCH.TXT");
    while (!files.at_end_of_file(1)) {
      benchmark::DoNotOptimize(read(files));
      ++texts;
    }
    files.close_all_files();
  }
  const auto bytes = static_cast<double>(contents.size()) * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  // The service outlives the loop, so its count covers every iteration, as bytes does. One pass
  // over 8,388,608 bytes is 16,384 blocks; 16,384 reads would give 1.0.
  state.counters["reads_per_512_bytes"] = service.reads() / (bytes / 512.0);
  state.counters["texts"] =
      benchmark::Counter(static_cast<double>(texts), benchmark::Counter::kIsRate);
}

void BM_ReadFields(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count; the text is built once, outside the timing.
  static const std::string contents = command_records();
  read_whole_file(state, contents, [](InputFiles& f) { return f.read_field(1); });
}

void BM_ReadLines(benchmark::State& state) {
  static const std::string contents = text_lines();
  read_whole_file(state, contents, [](InputFiles& f) { return f.read_line(1); });
}

// The viewer's reads: a document with Linux line ends, a page line each.
void BM_ReadPageLinesOfALinuxText(benchmark::State& state) {
  static const std::string contents = text_lines("\n");
  read_whole_file(state, contents, [](InputFiles& f) { return f.read_page_line(1); });
}

BENCHMARK(BM_ReadFields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPageLinesOfALinuxText)->Unit(benchmark::kMillisecond);

}  // namespace
