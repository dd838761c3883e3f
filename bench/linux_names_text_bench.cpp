// The Linux side of names and text: the DOS forms of a directory of 10,000
// host names (a usual mix, and the worst case of every name sharing one
// stem); opening an entry of a real folder of 100,000 files, beside the
// least that any way of finding it costs (a readdir and a sort); and the
// detection and conversion of UTF-8 documents.
//
// The UTF-8 check's instructions a byte, where no hardware counters are to
// be had (a virtual machine), come from callgrind:
//   valgrind --tool=callgrind --callgrind-out-file=/tmp/cg.out
//     --toggle-collect='loramenu::is_utf8_text*'
//     build/bench/loramenu_bench --benchmark_filter=BM_DetectUtf8Ascii --benchmark_min_time=0.01s
// (one command line)
//   callgrind_annotate /tmp/cg.out | head   (instructions, then / calls / 65,536)
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/dos_lens.hpp"
#include "commands/input_files.hpp"
#include "commands/short_aliases.hpp"
#include "commands/utf8_text.hpp"
#include "host/real_file_service.hpp"
#include "support/fake_file_service.hpp"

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

// Folders of 100,000 files made once for the run, removed at its end. The
// mixed one: half long names that share a few hundred alias stems, half
// valid 8.3 names, as a folder of downloads has them. The other: every
// name of one stem, as a camera names its photographs, the worst case for
// numbering aliases.
constexpr int large_folder_size = 100'000;

std::string make_folder(bool one_stem) {
  char name[] = "/tmp/loramenu-bench-folder-XXXXXX";
  if (mkdtemp(name) == nullptr) return std::string();
  const std::string dir = name;
  for (int i = 0; i < large_folder_size; ++i) {
    const std::string n = std::to_string(i);
    const std::string file = one_stem     ? "photograph-" + n + ".jpg"
                             : i % 2 == 0 ? "report-" + std::to_string(i % 400) + "-" + n + ".txt"
                                          : "d" + n + ".txt";
    const int fd = ::open((dir + "/" + file).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
  }
  return dir;
}

const std::string& large_folder(bool one_stem = false) {
  static const std::string mixed = make_folder(false);
  static const std::string photographs = make_folder(true);
  static const bool cleaned = [] {
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(mixed, ignored);
      std::filesystem::remove_all(photographs, ignored);
    });
    return true;
  }();
  static_cast<void>(cleaned);
  return one_stem ? photographs : mixed;
}

// The floor: the names read from the folder and sorted, as any way of
// telling which file a DOS name means must at least read them.
void BM_LargeFolderReaddirAndSort(benchmark::State& state) {
  const std::string& dir = large_folder();
  for (auto _ : state) {
    std::vector<std::string> names;
    DIR* listing = opendir(dir.c_str());
    while (const dirent* entry = readdir(listing)) names.emplace_back(entry->d_name);
    closedir(listing);
    std::sort(names.begin(), names.end());
    benchmark::DoNotOptimize(names.data());
  }
}

void open_in_large_folder(benchmark::State& state, const char* dos_path, bool one_stem = false) {
  host::RealFileService service(large_folder(one_stem));
  for (auto _ : state) {
    const OpenedFile file = open_dos_path(service, dos_path);
    service.close(file.handle);
  }
}

// By an alias that a few hundred names share the stem of.
void BM_LargeFolderOpenByAlias(benchmark::State& state) {
  open_in_large_folder(state, "C:\\REPORT~7.TXT");
}
// By an alias of the shorter stem that the tenth and later names get.
void BM_OneStemFolderOpenByAlias(benchmark::State& state) {
  open_in_large_folder(state, "C:\\PHOTO~57.JPG", true);
}
// By a valid 8.3 name written in other letters' case than the folder has.
void BM_LargeFolderOpenByOwnForm(benchmark::State& state) {
  open_in_large_folder(state, "C:\\D77777.TXT");
}

// ASCII text, most documents' bulk.
void BM_DetectUtf8Ascii(benchmark::State& state) {
  static const std::string text = [] {
    std::string t;
    while (t.size() < utf8_sample_size)
      t += "Plain ASCII words of a line, as the bulk of a document has them.\r\n";
    t.resize(utf8_sample_size);
    t += "\xc3\xa9";  // beyond the sample: never looked at, the answer is no
    return t;
  }();
  for (auto _ : state) benchmark::DoNotOptimize(is_utf8_text(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(utf8_sample_size) * state.iterations());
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

// The same document paged as the viewer reads it: its lines turned into
// codes as they are read, and held to their limit in cells.
void BM_ReadPageLinesOfAUtf8Document(benchmark::State& state) {
  testing::FakeFileService service;
  service.add_file("C:\\UTF8.TXT", utf8_document());
  InputFiles files(service);
  for (auto _ : state) {
    files.open_for_reading(1, "UTF8.TXT");
    files.settle_text_form(1, true);
    while (!files.at_end_of_file(1)) benchmark::DoNotOptimize(files.read_page_line(1));
    files.close_all_files();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(utf8_document().size()) * state.iterations());
}

}  // namespace

BENCHMARK(BM_DosFormsMixedDirectory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DosFormsOneStem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeFolderReaddirAndSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeFolderOpenByAlias)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeFolderOpenByOwnForm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneStemFolderOpenByAlias)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectUtf8Ascii);
BENCHMARK(BM_DetectUtf8);
BENCHMARK(BM_ConvertUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPageLinesOfAUtf8Document)->Unit(benchmark::kMillisecond);
