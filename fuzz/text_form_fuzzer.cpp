// Feeds arbitrary bytes to the file input as a document, read as the viewer
// reads it once its form is settled: a gzip stream decompressed, a UTF-8
// text's lines as their codes. Checked: the same bytes always read the same
// way; no line holds a CR, an LF or a NUL, nor more than 32,766 codes; only
// the errors of reading come out (a corrupt stream as a read error); a
// UTF-8 text's lines are the codes of its lines read byte for byte; and the
// bytes compressed with zlib read exactly as the bytes themselves.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/input_files.hpp"
#include "commands/utf8_text.hpp"
#include "errors/jumps.hpp"
#include "memory_file.hpp"
#include "support/gzip.hpp"

namespace {

using namespace loramenu;

using fuzzing::MemoryFile;
using testing::gzip;

struct Outcome {
  TextForm form;
  std::vector<std::string> lines;
  ErrorNumber error = 0;
  bool operator==(const Outcome&) const = default;
};

Outcome read_document(std::string_view data, bool settle) {
  MemoryFile service(data);
  InputFiles files(service);
  Outcome out;
  files.open_for_reading(1, "FUZZ.TXT");
  try {
    if (settle) out.form = files.settle_text_form(1, true);
    // A small stream may hold a large text: enough of it is read.
    while (out.lines.size() < 10000 && !files.at_end_of_file(1)) {
      if (!out.form.compressed && out.lines.size() > data.size()) __builtin_trap();
      out.lines.push_back(files.read_page_line(1));
    }
  } catch (const Failure& f) {
    out.error = f.number;
  }
  files.close_all_files();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view data(reinterpret_cast<const char*>(bytes), size);
  const Outcome first = read_document(data, true);
  if (!(read_document(data, true) == first)) __builtin_trap();
  if (first.error != 0 && first.error != 5 && first.error != 57 && first.error != 62)
    __builtin_trap();
  if (first.error == 57 && !first.form.compressed) __builtin_trap();
  for (const std::string& line : first.lines)
    if (line.size() > max_text_length ||
        line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      __builtin_trap();

  if (!first.form.compressed) {
    // Compressed, the same text reads the same way.
    const Outcome compressed = read_document(gzip(std::string(data)), true);
    if (!compressed.form.compressed || compressed.form.utf8 != first.form.utf8 ||
        compressed.lines != first.lines || compressed.error != first.error)
      __builtin_trap();
    if (first.form.utf8) {
      // Read byte for byte, each line converts to the line read as codes,
      // for as many lines as both readings give.
      const Outcome bytewise = read_document(data, false);
      const std::size_t both = std::min(bytewise.lines.size(), first.lines.size());
      for (std::size_t i = 0; i < both; ++i)
        if (convert_utf8_text(bytewise.lines[i]) != first.lines[i]) __builtin_trap();
    }
  }
  return 0;
}
