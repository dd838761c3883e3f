// Sequential text input on numbered channels: open a file or device for
// reading, test for its end, read free-format fields or whole lines, close
// everything. Names go through the DOS name rules (dos_names) and the DOS
// lens (dos_lens) to the file service, which reaches the system. Every
// refusal raises its error number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "commands/file_service.hpp"

namespace loramenu {

// The longest field or line that a read hands back.
constexpr std::size_t max_text_length = 32766;

// The most bytes a field or line may take from its file before it ends.
// Bytes that are dropped (NULs, spaces before a field, LFs inside one)
// never count against the text's length, so without this a device or FIFO
// that sends them for ever would be read for ever. Beyond it the read
// fails as an over-long text does.
constexpr std::size_t max_bytes_per_read = std::size_t{1} << 20;

// Disk files are read this many bytes at a time.
constexpr std::size_t disk_buffer_size = 512;

// A place in a file, for reports that point into it: the bytes before it,
// and its line and column as Linux tools count them (lines end at an LF,
// columns count bytes), both from 1.
struct TextPosition {
  std::uint64_t offset = 0;
  std::uint32_t line = 1;
  std::uint32_t column = 1;
  friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

// How the bytes of a text file become the text that its reads give.
struct TextForm {
  // A gzip stream, read as the text it decompresses to.
  bool compressed = false;
  // UTF-8: its lines are read as the codes of its characters, and the
  // limit of a line or field counts those codes, the cells they take on
  // the screen.
  bool utf8 = false;
  friend bool operator==(const TextForm&, const TextForm&) = default;
};

class InputFiles {
 public:
  explicit InputFiles(FileService& service);
  ~InputFiles();
  InputFiles(const InputFiles&) = delete;
  InputFiles& operator=(const InputFiles&) = delete;

  void open_for_reading(int channel, std::string_view name);
  bool at_end_of_file(int channel);
  std::string read_field(int channel);
  std::string read_line(int channel);
  // The next line of a document as its pages show it: as read_line, but an
  // LF ends the line too, so that a text with LF line ends pages as one
  // with CR LF does, and no line of it holds a CR or an LF.
  std::string read_page_line(int channel);
  // The bytes that the next reads of a disk file will deliver, up to the
  // given number and up to the end of its data (a Ctrl-Z included),
  // without taking them. Nothing for a device or FIFO, whose bytes cannot
  // be looked at before they are read.
  std::string look_ahead(int channel, std::size_t most);
  // Settles how a disk file just opened is read, from a look at its start
  // that takes nothing and raises nothing (a read failure met on the way is
  // the business of the read that reaches it): with `decompress`, a gzip
  // stream is read as the text it decompresses to; a text whose first
  // 64 KiB are UTF-8 and hold a character beyond ASCII has its lines read
  // as the codes of its characters, and its fields (kept byte for byte)
  // held to their limit in the cells those would take. A device or FIFO,
  // and the keyboard, are read as they come.
  TextForm settle_text_form(int channel, bool decompress);
  // Every channel is released even when the system refuses to close one;
  // the first refusal is raised afterwards.
  void close_all_files();

  // Where the next byte of a channel's file lies: before a read, where the
  // text it reads starts.
  TextPosition position(int channel);
  // The first LF that the last field read dropped with text before and
  // after it, when it did: a line ended by LF alone, run into the next.
  std::optional<TextPosition> joined_lines_at(int channel);

 private:
  struct InputFile;
  // The file open on a channel; 52 when none is.
  InputFile& channel_file(int channel);
  int read_char(InputFile& file);
  void give_back(InputFile& file);
  void end_line_after_cr(InputFile& file);
  std::string collect_field(InputFile& file);
  std::string read_any_line(int channel, bool lf_ends);
  std::string collect_line(InputFile& file, bool lf_ends);

  FileService& service_;
  std::array<std::unique_ptr<InputFile>, 256> channels_;
};

}  // namespace loramenu
