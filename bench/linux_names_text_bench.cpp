// The Linux side of names and text: the DOS forms of a directory of 10,000
// host names (a usual mix, and the worst case of every name sharing one
// stem), and the detection and conversion of UTF-8 documents.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "commands/short_aliases.hpp"
#include "commands/utf8_text.hpp"

namespace {

using namespace loramenu;

constexpr int directory_size = 10'000;

// Short names, long names with a few hundred stems, dot files and UTF-8.
std::vector<std::string> mixed_directory() {
  std::vector<std::string> names;
  for (int i = 0; names.size() < directory_size; ++i) {
    const std::string n = std::to_string(i);
    names.push_back("f" + n + ".txt");
    names.push_back("installation-guide-" + std::to_string(i % 300) + "-" + n + ".txt");
    names.push_back("README" + n);
    names.push_back(".config-" + n);
    names.push_back("r\xc3\xa9sum\xc3\xa9 " + n + ".tar.gz");
  }
  names.resize(directory_size);
  return names;
}

std::vector<std::string> one_stem_directory() {
  std::vector<std::string> names;
  for (int i = 0; i < directory_size; ++i)
    names.push_back("photograph-" + std::to_string(i) + ".jpg");
  return names;
}

void forms_of_directory(benchmark::State& state, const std::vector<std::string>& names) {
  for (auto _ : state) benchmark::DoNotOptimize(dos_forms_of(names));
  state.counters["names"] = benchmark::Counter(
      static_cast<double>(names.size()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}

void BM_DosFormsMixedDirectory(benchmark::State& state) {
  static const std::vector<std::string> names = mixed_directory();
  forms_of_directory(state, names);
}

void BM_DosFormsOneStem(benchmark::State& state) {
  static const std::vector<std::string> names = one_stem_directory();
  forms_of_directory(state, names);
}

// A document in UTF-8: prose with accents, box drawing, a bullet list.
const std::string& utf8_document() {
  static const std::string text = [] {
    const std::string piece =
        "Caf\xc3\xa9 cr\xc3\xa8me br\xc3\xbbl\xc3\xa9"
        "e, na\xc3\xafve \xe2\x80\xa2 item \xe2\x82\xac 5\r\n"
        "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90\xe2\x95\x97 \xe2\x96\x91\xe2\x96\x92 "
        "plain "
        "ASCII words of a line that is mostly ASCII, as documents are.\r\n";
    std::string t;
    while (t.size() < (1u << 20)) t += piece;
    return t;
  }();
  return text;
}

void BM_DetectUtf8(benchmark::State& state) {
  const std::string& text = utf8_document();
  for (auto _ : state) benchmark::DoNotOptimize(is_utf8_text(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(utf8_sample_size) * state.iterations());
}

void BM_ConvertUtf8(benchmark::State& state) {
  const std::string& text = utf8_document();
  for (auto _ : state) benchmark::DoNotOptimize(convert_utf8_text(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}

}  // namespace

BENCHMARK(BM_DosFormsMixedDirectory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DosFormsOneStem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectUtf8);
BENCHMARK(BM_ConvertUtf8)->Unit(benchmark::kMillisecond);
