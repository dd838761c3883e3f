// Feeds arbitrary bytes to the field and line reader as a file's contents.
// The first byte chooses how the file is read; the rest is the file.
// Checked: the same bytes always read the same way; no text is longer than
// the file or holds a NUL, and no line of a page a CR or an LF; a disk file
// reads as if it ended at its first Ctrl-Z, and reads the same whatever its
// buffer size and however often it is looked ahead at; looking ahead at
// its start gives its data up to the first Ctrl-Z; only the errors of
// reading can come out. The position after each read, and the LF where a
// field ran two lines together, agree with the bytes before them, whatever
// the buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/input_files.hpp"
#include "errors/jumps.hpp"
#include "memory_file.hpp"

namespace {

using namespace loramenu;

using fuzzing::MemoryFile;

struct Outcome {
  std::vector<std::string> texts;
  std::vector<TextPosition> positions;
  ErrorNumber error = 0;
  bool operator==(const Outcome&) const = default;
};

// Where a byte of the data lies, counted the plain way.
TextPosition position_in(std::string_view data, std::uint64_t offset) {
  if (offset > data.size()) __builtin_trap();
  const std::string_view before = data.substr(0, offset);
  const std::size_t last_lf = before.rfind('\n');
  TextPosition p;
  p.offset = offset;
  p.line = static_cast<std::uint32_t>(std::count(before.begin(), before.end(), '\n')) + 1;
  p.column =
      static_cast<std::uint32_t>(last_lf == std::string_view::npos ? offset + 1 : offset - last_lf);
  return p;
}

// Mode bits: 0 and 1 choose fields, lines, a mix of the two or the lines
// of a page; 2 makes a device; 3 looks ahead before each read, as far as
// the bits above it say.
Outcome read_all(std::string_view data, unsigned mode, bool char_device, bool look = false) {
  MemoryFile service(data, char_device);
  InputFiles files(service);
  Outcome out;
  files.open_for_reading(1, "FUZZ.TXT");
  try {
    unsigned turn = 0;
    std::uint64_t last_offset = 0;
    while (!files.at_end_of_file(1)) {
      // Every read takes at least one byte or fails.
      if (out.texts.size() > data.size()) __builtin_trap();
      if (look && files.look_ahead(1, (mode >> 4) * 97 + 1).size() > data.size()) __builtin_trap();
      const bool field = (mode & 3) == 0 || ((mode & 3) == 2 && (turn++ & 1) == 0);
      switch (mode & 3) {
        case 0: out.texts.push_back(files.read_field(1)); break;
        case 1: out.texts.push_back(files.read_line(1)); break;
        case 2: out.texts.push_back(field ? files.read_field(1) : files.read_line(1)); break;
        default:
          out.texts.push_back(files.read_page_line(1));
          if (out.texts.back().find_first_of("\r\n") != std::string::npos) __builtin_trap();
      }
      const TextPosition at = files.position(1);
      if (at.offset <= last_offset || at != position_in(data, at.offset)) __builtin_trap();
      last_offset = at.offset;
      out.positions.push_back(at);
      if (const auto joined = field ? files.joined_lines_at(1) : std::nullopt) {
        if (data[joined->offset] != '\n' || *joined != position_in(data, joined->offset))
          __builtin_trap();
        out.positions.push_back(*joined);
      }
    }
  } catch (const Failure& f) {
    out.error = f.number;
  }
  files.close_all_files();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  const unsigned mode = bytes[0];
  const std::string_view data(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  const bool device = (mode & 4) != 0;

  const Outcome first = read_all(data, mode, device);
  if (!(read_all(data, mode, device) == first)) __builtin_trap();
  if ((mode & 8) != 0 && !(read_all(data, mode, device, true) == first)) __builtin_trap();
  if (first.error != 0 && first.error != 62 && first.error != 5) __builtin_trap();
  if (first.error == 5 && data.size() <= max_text_length) __builtin_trap();
  for (const std::string& text : first.texts) {
    if (text.size() > data.size() || text.size() > max_text_length) __builtin_trap();
    if (text.find('\0') != std::string::npos) __builtin_trap();
    if (!device && text.find('\x1a') != std::string::npos) __builtin_trap();
  }

  if (!device) {
    const std::size_t ctrl_z = data.find('\x1a');
    MemoryFile service(data, false);
    InputFiles files(service);
    files.open_for_reading(1, "FUZZ.TXT");
    const std::size_t most = (mode >> 4) * 97 + 1;
    if (files.look_ahead(1, most) != data.substr(0, std::min(most, ctrl_z))) __builtin_trap();
    if (ctrl_z != std::string_view::npos &&
        !(read_all(data.substr(0, ctrl_z), mode, false) == first))
      __builtin_trap();
    // Without a Ctrl-Z a one-byte buffer must read exactly as the disk buffer.
    if (ctrl_z == std::string_view::npos && !(read_all(data, mode, true) == first))
      __builtin_trap();
  }
  return 0;
}
