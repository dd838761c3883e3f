#include "commands/input_files.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "commands/dos_lens.hpp"
#include "commands/dos_names.hpp"
#include "commands/gzip_stream.hpp"
#include "commands/utf8_text.hpp"
#include "errors/jumps.hpp"

namespace loramenu {

namespace {

constexpr int end_of_data = -1;

constexpr int nul = 0;
constexpr int lf = 10;
constexpr int cr = 13;
constexpr int ctrl_z = 26;
constexpr int space = ' ';
constexpr int comma = ',';
constexpr int quote = '"';

constexpr int first_channel = 1;
constexpr int last_channel = 255;

enum class Source {
  Disk,      // anything the file service opened, its devices included
  Keyboard,  // "KYBD:"
};

// Adds one character to a text that may hold `limit` characters at most:
// beyond that the read fails, and nothing larger is ever kept.
void collect(std::string& text, int c, std::size_t limit) {
  if (text.size() >= limit) raise_failure(err::illegal_function_call);
  text.push_back(static_cast<char>(c));
}

// The same for a field, whose bytes are kept as they are: in a UTF-8 file
// its limit counts the cells its characters take, as a line's does.
class FieldCollector {
 public:
  explicit FieldCollector(bool utf8) : utf8_(utf8) {}
  void add(std::string& text, int c, std::size_t limit) {
    if (!utf8_) {
      collect(text, c, limit);
      return;
    }
    codes_.add(static_cast<std::uint8_t>(c), shown_);
    if (shown_.size() > limit) raise_failure(err::illegal_function_call);
    text.push_back(static_cast<char>(c));
  }
  // The text ends: a character it cuts is one cell more.
  void finish(std::size_t limit) {
    if (!utf8_) return;
    codes_.finish(shown_);
    if (shown_.size() > limit) raise_failure(err::illegal_function_call);
  }

 private:
  bool utf8_;
  Utf8Codes codes_;
  std::string shown_;
};

}  // namespace

struct InputFiles::InputFile {
  int channel = 0;
  Source source = Source::Disk;
  int handle = -1;
  bool is_char_device = false;
  std::array<std::uint8_t, disk_buffer_size> buffer{};
  std::size_t fill = 0;
  std::size_t pos = 0;
  bool has_more = true;
  // Where the bytes come from when they are decompressed on the way.
  std::unique_ptr<GzipStream> gzip;
  // Lines become the codes of their characters as they are read.
  bool utf8 = false;
  // Bytes taken since the field or line being read began.
  std::size_t taken = 0;
  // What came before the buffer, from which a position in it is worked
  // out when it is asked for, so that reading costs nothing for it: the
  // bytes, the LFs among them, and where the line after the last LF began.
  std::uint64_t offset_of_buffer = 0;
  std::uint32_t lines_before_buffer = 0;
  std::uint64_t line_start_before_buffer = 0;
  std::optional<TextPosition> joined_at;

  // The position of the byte at this index of the buffer.
  TextPosition position_at(std::size_t index) const {
    TextPosition p;
    p.offset = offset_of_buffer + index;
    p.line = lines_before_buffer + 1;
    std::uint64_t line_start = line_start_before_buffer;
    const auto* start = buffer.data();
    const auto* end = start + index;
    // memchr goes a line at a time, where a loop would go a byte.
    for (const auto* at = start;
         (at = static_cast<const std::uint8_t*>(std::memchr(at, lf, end - at))) != nullptr;) {
      ++p.line;
      line_start = offset_of_buffer + (++at - start);
    }
    p.column = static_cast<std::uint32_t>(p.offset - line_start) + 1;
    return p;
  }

  // The buffer's bytes are about to make way for the next ones. Once a
  // block, and kept out of the byte loop.
  [[gnu::noinline]] void pass_buffer() {
    const TextPosition end = position_at(fill);
    offset_of_buffer = end.offset;
    lines_before_buffer = end.line - 1;
    line_start_before_buffer = end.offset - (end.column - 1);
    fill = 0;
    pos = 0;
  }
};

InputFiles::InputFiles(FileService& service) : service_(service) {}

InputFiles::~InputFiles() {
  // Nothing can be reported from here; the handles are given back all the same.
  for (auto& file : channels_) {
    if (file && file->source == Source::Disk) {
      try {
        service_.close(file->handle);
      } catch (const Failure&) {
      }
    }
    file.reset();
  }
}

void InputFiles::open_for_reading(int channel, std::string_view name) {
  if (channel < first_channel || channel > last_channel)
    raise_failure(err::bad_file_name_or_number);
  if (channels_[channel]) raise_failure(err::file_already_open);

  NameOutcome outcome;
  try {
    outcome = apply_name_rules(name, lens_drive, lens_current_directory);
  } catch (const std::bad_alloc&) {
    raise_failure(err::out_of_memory);
  }
  if (outcome.error != 0) raise_failure(outcome.error);
  // There are no serial ports to read from.
  if (outcome.target == NameTarget::Serial) raise_failure(err::device_unavailable);

  std::unique_ptr<InputFile> file;
  try {
    file = std::make_unique<InputFile>();
  } catch (const std::bad_alloc&) {
    raise_failure(err::out_of_memory);
  }
  file->channel = channel;
  if (outcome.target == NameTarget::Keyboard) {
    file->source = Source::Keyboard;
  } else {
    const OpenedFile opened = open_dos_path(service_, outcome.path, outcome.written);
    file->handle = opened.handle;
    file->is_char_device = opened.char_device;
  }
  channels_[channel] = std::move(file);
}

InputFiles::InputFile& InputFiles::channel_file(int channel) {
  if (channel < first_channel || channel > last_channel || !channels_[channel])
    raise_failure(err::bad_file_name_or_number);
  return *channels_[channel];
}

int InputFiles::read_char(InputFile& file) {
  if (!file.has_more) return end_of_data;
  if (file.pos == file.fill) {
    file.pass_buffer();
    const std::size_t size = file.is_char_device ? 1 : disk_buffer_size;
    const std::span<std::uint8_t> into = std::span(file.buffer).first(size);
    const std::size_t n = file.gzip ? file.gzip->read(into) : service_.read(file.handle, into);
    if (n == 0) {
      file.has_more = false;
      return end_of_data;
    }
    file.fill = n;
    file.pos = 0;
  }
  const int c = file.buffer[file.pos++];
  // Ctrl-Z ends the data of a file; nothing at or after it is ever seen.
  if (c == ctrl_z && !file.is_char_device) {
    --file.pos;
    file.has_more = false;
    return end_of_data;
  }
  if (++file.taken > max_bytes_per_read) raise_failure(err::illegal_function_call);
  return c;
}

void InputFiles::give_back(InputFile& file) {
  --file.pos;
  --file.taken;
}

void InputFiles::end_line_after_cr(InputFile& file) {
  if (file.source != Source::Disk) return;
  // The CR has ended the text: the LF after it is no part of it.
  file.taken = 0;
  const int c = read_char(file);
  if (c != lf && c != end_of_data) give_back(file);
}

bool InputFiles::at_end_of_file(int channel) {
  InputFile& file = channel_file(channel);
  if (file.source == Source::Keyboard) raise_failure(err::illegal_function_call);
  if (!file.has_more) return true;
  file.taken = 0;
  if (read_char(file) == end_of_data) return true;
  give_back(file);
  return false;
}

std::string InputFiles::read_field(int channel) {
  InputFile& file = channel_file(channel);
  if (file.source == Source::Keyboard) raise_failure(err::illegal_function_call);
  try {
    return collect_field(file);
  } catch (const std::bad_alloc&) {
    raise_failure(err::out_of_string_space);
  }
}

std::string InputFiles::read_line(int channel) { return read_any_line(channel, false); }

std::string InputFiles::read_page_line(int channel) { return read_any_line(channel, true); }

std::string InputFiles::read_any_line(int channel, bool lf_ends) {
  InputFile& file = channel_file(channel);
  if (file.source == Source::Keyboard) raise_failure(err::illegal_function_call);
  try {
    return collect_line(file, lf_ends);
  } catch (const std::bad_alloc&) {
    raise_failure(err::out_of_string_space);
  }
}

std::string InputFiles::look_ahead(int channel, std::size_t most) {
  InputFile& file = channel_file(channel);
  if (file.source != Source::Disk || file.is_char_device || !file.has_more) return {};
  try {
    std::string bytes(file.buffer.begin() + static_cast<std::ptrdiff_t>(file.pos),
                      file.buffer.begin() + static_cast<std::ptrdiff_t>(file.fill));
    if (bytes.size() < most) {
      // The service looks beyond what the buffer holds. Not cleared: only
      // what the look fills is touched.
      const std::size_t room = most - bytes.size();
      const auto more = std::make_unique_for_overwrite<std::uint8_t[]>(room);
      const std::span<std::uint8_t> into(more.get(), room);
      const std::size_t got = file.gzip ? file.gzip->peek(into) : service_.peek(file.handle, into);
      bytes.append(more.get(), more.get() + got);
    }
    bytes.resize(std::min({bytes.size(), most, bytes.find(static_cast<char>(ctrl_z))}));
    return bytes;
  } catch (const std::bad_alloc&) {
    raise_failure(err::out_of_memory);
  }
}

TextForm InputFiles::settle_text_form(int channel, bool decompress) {
  InputFile& file = channel_file(channel);
  TextForm form;
  if (file.source != Source::Disk || file.is_char_device) return form;
  // Only at the very start, and once: the stream takes the file's bytes.
  if (decompress && !file.gzip && file.pos == file.fill && file.offset_of_buffer == 0) {
    std::uint8_t start[2];
    const std::size_t got = service_.peek(file.handle, start);
    const std::string_view bytes(reinterpret_cast<const char*>(start), got);
    if (starts_gzip_stream(bytes)) {
      try {
        file.gzip = std::make_unique<GzipStream>(service_, file.handle);
      } catch (const std::bad_alloc&) {
        raise_failure(err::out_of_memory);
      }
    }
  }
  form.compressed = file.gzip != nullptr;
  file.utf8 = is_utf8_text(look_ahead(channel, utf8_look_ahead));
  form.utf8 = file.utf8;
  return form;
}

std::string InputFiles::collect_field(InputFile& file) {
  file.taken = 0;
  file.joined_at.reset();
  int c = read_char(file);
  while (c == space) c = read_char(file);
  if (c == end_of_data) raise_failure(err::input_past_end);

  std::string text;
  FieldCollector collector(file.utf8);
  if (c == quote) {
    // Everything up to the next quote, commas and line ends included. The
    // opening quote counts against the limit.
    for (;;) {
      c = read_char(file);
      if (c == end_of_data) break;
      if (c == quote) break;
      if (c != nul) collector.add(text, c, max_text_length - 1);
    }
    collector.finish(max_text_length - 1);
    if (c == end_of_data) return text;
    do c = read_char(file);
    while (c == space);
    if (c == cr)
      end_line_after_cr(file);
    else if (c != comma && c != end_of_data)
      give_back(file);  // it begins the next field
    return text;
  }

  // For a report of two lines run together: the first LF dropped after
  // text that the value keeps, and how much had been collected by then.
  // Worked out at the LFs alone, so that the other bytes cost nothing.
  std::optional<TextPosition> dropped_lf;
  std::size_t collected_at_lf = 0;
  std::size_t blank_so_far = 0;
  for (;;) {
    if (c == end_of_data || c == comma) break;
    if (c == cr) {
      end_line_after_cr(file);
      break;
    }
    if (c == lf) {
      if (!dropped_lf) {
        blank_so_far = std::min(text.find_first_not_of(" \t", blank_so_far), text.size());
        if (blank_so_far < text.size()) {
          dropped_lf = file.position_at(file.pos - 1);
          collected_at_lf = text.size();
        }
      }
      // An LF, the LFs after it and one CR after those are dropped: only a
      // CR of its own ends the field.
      do c = read_char(file);
      while (c == lf);
      if (c == cr) c = read_char(file);
      continue;
    }
    if (c != nul) collector.add(text, c, max_text_length);
    c = read_char(file);
  }
  collector.finish(max_text_length);
  if (dropped_lf && text.find_first_not_of(' ', collected_at_lf) != std::string::npos)
    file.joined_at = dropped_lf;

  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  if (text[first] == quote) {
    // A quote after leading TABs still quotes: the value ends at the next one.
    const std::size_t close = text.find(static_cast<char>(quote), first + 1);
    return text.substr(first + 1,
                       close == std::string::npos ? std::string::npos : close - first - 1);
  }
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string InputFiles::collect_line(InputFile& file, bool lf_ends) {
  file.taken = 0;
  int c = read_char(file);
  if (c == end_of_data) raise_failure(err::input_past_end);

  std::string text;
  bool after_lf = false;
  if (file.utf8) {
    // The limit counts the codes the characters become, one a cell.
    Utf8Codes codes;
    for (; c != end_of_data; c = read_char(file)) {
      if (c == cr && !after_lf) {
        end_line_after_cr(file);
        break;
      }
      if (c == lf && lf_ends) break;
      after_lf = c == lf;
      if (c == nul) continue;
      codes.add(static_cast<std::uint8_t>(c), text);
      if (text.size() > max_text_length) raise_failure(err::illegal_function_call);
    }
    codes.finish(text);
    if (text.size() > max_text_length) raise_failure(err::illegal_function_call);
    return text;
  }
  for (; c != end_of_data; c = read_char(file)) {
    if (c == cr && !after_lf) {
      end_line_after_cr(file);
      break;
    }
    // A CR before it would have ended the line already, taking the LF with it.
    if (c == lf && lf_ends) break;
    // A CR straight after LFs is text, like the LFs themselves.
    after_lf = c == lf;
    if (c != nul) collect(text, c, max_text_length);
  }
  return text;
}

void InputFiles::close_all_files() {
  std::optional<Failure> refused;
  for (auto& file : channels_) {
    if (!file) continue;
    if (file->source == Source::Disk) {
      try {
        service_.close(file->handle);
      } catch (const Failure& failure) {
        if (!refused) refused = failure;
      }
    }
    file.reset();
  }
  if (refused) raise_failure(refused->number);
}

TextPosition InputFiles::position(int channel) {
  const InputFile& file = channel_file(channel);
  return file.position_at(file.pos);
}

std::optional<TextPosition> InputFiles::joined_lines_at(int channel) {
  return channel_file(channel).joined_at;
}

}  // namespace loramenu
