#include "control/command_file_check.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "actions/command_runner.hpp"
#include "commands/command_table.hpp"
#include "commands/dos_names.hpp"
#include "commands/input_files.hpp"
#include "commands/short_aliases.hpp"
#include "commands/utf8_text.hpp"
#include "console/cp437.hpp"
#include "control/visible_bytes.hpp"
#include "errors/error_numbers.hpp"

namespace loramenu {

namespace {

constexpr int fields_per_record = 3;
constexpr std::array<std::string_view, fields_per_record> field_names{"name", "argument", "kind"};
// The slots that act on their record; 6 and 7 leave and show the about panel.
constexpr int record_slots = exit_slot;

// The menu box holds a name in columns 2 to 16. A longer one runs on along
// its row, and one that does not fit on the rest of the row at all starts
// on the next.
constexpr std::size_t box_width = 15;
constexpr std::size_t row_width_after_box = 79;

// The kind's column in the slot lines: "kind 2" and "no kind" with room.
constexpr std::size_t kind_width = 9;

constexpr std::string_view notice = "shows the COMMAND FUNCTION PROBLEM notice";

// Used by a shell with no PATH in its environment.
constexpr std::string_view default_path =
    "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

// Words that a POSIX shell runs itself: its reserved words and builtins.
constexpr std::array<std::string_view, 49> shell_words{
    "!",     "{",        "}",       "case",  "do",    "done",   "elif",     "else",    "esac",
    "fi",    "for",      "if",      "in",    "then",  "until",  "while",    "break",   ":",
    ".",     "continue", "eval",    "exec",  "exit",  "export", "readonly", "return",  "set",
    "shift", "times",    "trap",    "unset", "alias", "bg",     "cd",       "command", "echo",
    "false", "fg",       "getopts", "hash",  "jobs",  "kill",   "local",    "printf",  "pwd",
    "read",  "test",     "[",       "true"};

// Forwards to the start directory's files and remembers what the lens
// asked of them: which host file a name opened, and the directory it last
// looked in.
class WatchedFiles final : public FileService {
 public:
  explicit WatchedFiles(FileService& files) : files_(files) {}

  std::vector<std::string> list_directory(const std::string& directory) override {
    last_listed = directory;
    return files_.list_directory(directory);
  }
  OpenedFile open(const std::string& path) override {
    const OpenedFile opened = files_.open(path);
    opened_as(path, opened);
    return opened;
  }
  // The lens opens a name written exactly without listing its directory,
  // as the menu's does: a directory whose files open but that cannot be
  // listed is read alike.
  std::optional<OpenedFile> open_if_there(const std::string& path) override {
    const std::optional<OpenedFile> opened = files_.open_if_there(path);
    if (opened) opened_as(path, *opened);
    return opened;
  }
  std::size_t read(int handle, std::span<std::uint8_t> into) override {
    return files_.read(handle, into);
  }
  std::size_t peek(int handle, std::span<std::uint8_t> into) override {
    return files_.peek(handle, into);
  }
  void close(int handle) override { files_.close(handle); }

  void forget() {
    last_listed.reset();
    last_opened.reset();
    last_was_device = false;
  }

  std::optional<std::string> last_listed;
  std::optional<std::string> last_opened;
  bool last_was_device = false;

 private:
  void opened_as(const std::string& path, const OpenedFile& opened) {
    last_opened = path;
    last_was_device = opened.char_device;
  }

  FileService& files_;
};

// The load's view of the program's flow: it takes over its own failures,
// and the check only needs to know that one came.
class LoadSteps final : public StepControl {
 public:
  void step(LocationCode) override {}
  void install_handler(FailureHandler) override {}
  void take_failure(const Failure& failure) override { error = failure.number; }
  void resume() override {}
  std::optional<ErrorNumber> error;
};

void close_quietly(InputFiles& files) {
  try {
    files.close_all_files();
  } catch (const Failure&) {
    // The handles are released all the same; the load reports a refusal.
  }
}

// What a field's double quotes do that its writer may not have meant.
enum class QuoteSlip {
  None,
  // Text after a quoted field's closing quote: the reader begins the next
  // field with it.
  TextAfterClosingQuote,
  // Text after the closing quote of a field that starts with blanks and a
  // quote: the value ends at the quote, and the rest is dropped.
  DroppedAfterClosingQuote,
  // A quote inside an unquoted field, left open when a comma ends it: it
  // quotes nothing, and the comma meant inside it ends the field.
  QuoteInsideField,
};

struct QuoteLook {
  QuoteSlip slip = QuoteSlip::None;
  // Where the text in question starts, in bytes from the field's start,
  // and that text up to the end of its field.
  std::size_t offset = 0;
  std::string text;
};

// As many bytes of a field as its quotes are looked at in; a quoting
// slip lies near a field's start.
constexpr std::size_t quote_look_size = 4096;

// The field's quotes, from its bytes as the reader meets them. whole: the
// bytes run to the end of the data.
QuoteLook look_at_quotes(std::string_view raw, bool whole) {
  std::size_t i = raw.find_first_not_of(' ');
  if (i == std::string_view::npos) return {};
  if (raw[i] == '"') {
    const std::size_t close = raw.find('"', i + 1);
    if (close == std::string_view::npos) return {};
    const std::size_t next = raw.find_first_not_of(' ', close + 1);
    if (next == std::string_view::npos || raw[next] == ',' || raw[next] == '\r') return {};
    const std::size_t end = std::min(raw.find_first_of(",\r", next), raw.size());
    return {QuoteSlip::TextAfterClosingQuote, next, std::string(raw.substr(next, end - next))};
  }
  // An unquoted field ends at a comma or a CR; a line that ends in LF
  // alone is a problem of its own.
  const std::size_t end = raw.find_first_of(",\r", i);
  if (end == std::string_view::npos && !whole) return {};
  const std::string_view text = raw.substr(i, std::min(end, raw.size()) - i);
  const std::size_t first = text.find_first_not_of(" \t");
  if (first != std::string_view::npos && text[first] == '"') {
    const std::size_t close = text.find('"', first + 1);
    if (close == std::string_view::npos) return {};
    std::string_view rest = text.substr(close + 1);
    const std::size_t lead = std::min(rest.find_first_not_of(" \t"), rest.size());
    rest.remove_prefix(lead);
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
    if (rest.empty()) return {};
    return {QuoteSlip::DroppedAfterClosingQuote, i + close + 1 + lead, std::string(rest)};
  }
  const auto quotes = std::count(text.begin(), text.end(), '"');
  if (quotes % 2 == 1 && end != std::string_view::npos && raw[end] == ',')
    return {QuoteSlip::QuoteInsideField, i + text.rfind('"'),
            std::string(text.substr(text.rfind('"')))};
  return {};
}

// The place `bytes` further on from `from`, counted as TextPosition counts.
TextPosition advanced(TextPosition from, std::string_view bytes) {
  for (const char c : bytes) {
    ++from.offset;
    if (c == '\n') {
      ++from.line;
      from.column = 1;
    } else {
      ++from.column;
    }
  }
  return from;
}

struct FieldRead {
  std::string value;
  TextPosition start;
  TextPosition end;
  std::optional<TextPosition> joined_at;
  QuoteLook quotes;
  // Where quotes.offset lies in the file.
  TextPosition quotes_at;
};

struct RecordRead {
  TextPosition start;
  std::vector<FieldRead> fields;
  bool complete() const { return fields.size() == fields_per_record; }
};

// The command file read again, record by record, with the place where each
// field starts: the same calls as the load's, and after the eighth record a
// look at whether anything but blanks follows, which the load never reads.
struct Walk {
  // Names written in UTF-8 are shown through the PC's cells, as the load does.
  bool utf8_names = false;
  std::vector<RecordRead> records;
  // A read that failed: its number, and where that read started.
  std::optional<ErrorNumber> error;
  TextPosition error_at;
  std::optional<TextPosition> beyond_eighth;
};

// Whether a field with text follows; blank lines and spaces make none.
bool anything_follows(InputFiles& files) {
  try {
    while (!files.at_end_of_file(1))
      if (!files.read_field(1).empty()) return true;
  } catch (const Failure& failure) {
    // Blanks that end before a record does, or a file that stops being read.
    return failure.number != err::input_past_end;
  }
  return false;
}

// The field about to be read, looked at before the read: its quotes.
void look_at_field(InputFiles& files, FieldRead& field) {
  std::string raw;
  try {
    raw = files.look_ahead(1, quote_look_size);
  } catch (const Failure&) {
    // Bytes that cannot be looked at are left to the read to report.
    return;
  }
  field.quotes = look_at_quotes(raw, raw.size() < quote_look_size);
  if (field.quotes.slip != QuoteSlip::None)
    field.quotes_at = advanced(field.start, std::string_view(raw).substr(0, field.quotes.offset));
}

Walk walk_command_file(InputFiles& files) {
  Walk walk;
  try {
    files.open_for_reading(1, command_file_name);
    walk.utf8_names = files.settle_text_form(1, false).utf8;
    for (;;) {
      const TextPosition start = files.position(1);
      walk.error_at = start;
      if (files.at_end_of_file(1)) break;
      if (walk.records.size() == slot_count) {
        if (anything_follows(files)) walk.beyond_eighth = start;
        break;
      }
      RecordRead& record = walk.records.emplace_back();
      record.start = start;
      for (int i = 0; i < fields_per_record; ++i) {
        FieldRead field;
        field.start = files.position(1);
        walk.error_at = field.start;
        look_at_field(files, field);
        field.value = files.read_field(1);
        field.end = files.position(1);
        field.joined_at = files.joined_lines_at(1);
        record.fields.push_back(std::move(field));
      }
    }
  } catch (const Failure& failure) {
    walk.error = failure.number;
  }
  close_quietly(files);
  return walk;
}

// A field that is a whole line holding nothing but blanks.
bool is_blank_line(const FieldRead& field) {
  return field.value.empty() && field.start.column == 1 && field.end.column == 1 &&
         field.end.line == field.start.line + 1;
}

// --- Texts as the report shows them ---

// A name as the menu draws it: each code its glyph, or for a terminal that
// is not UTF-8 the nearest ASCII.
std::string glyphs_of(std::string_view codes, bool utf8) {
  std::string shown;
  for (const char c : codes) {
    const auto code = static_cast<std::uint8_t>(c);
    if (utf8) {
      shown += cp437_utf8(code);
    } else {
      const SevenBitGlyph glyph = cp437_seven_bit(code);
      shown += glyph.graphics ? '?' : glyph.ch;
    }
  }
  return shown;
}

std::string quoted(std::string_view text, bool utf8) {
  return '"' + visible_bytes(text, utf8) + '"';
}

std::string error_words(ErrorNumber number) {
  return "error " + std::to_string(number) + ", " + std::string(error_text(number));
}

std::string counted(std::size_t n, std::string_view thing) {
  std::string text = std::to_string(n) + " " + std::string(thing);
  if (n != 1) text += 's';
  return text;
}

// A column of the slot lines: the text, then spaces up to the width, and
// never fewer than two.
std::string column(std::string text, std::size_t shown_width, std::size_t width) {
  text.append(shown_width + 2 < width ? width - shown_width : 2, ' ');
  return text;
}

// --- Commands ---

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_assignment(std::string_view word) {
  const std::size_t equals = word.find('=');
  if (equals == 0 || equals == std::string_view::npos) return false;
  const auto name_char = [](char c) {
    return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  };
  if (word[0] >= '0' && word[0] <= '9') return false;
  return std::all_of(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(equals), name_char);
}

// The program that a command line starts, when it can be told without
// running the shell: the first word after any assignments, unless quotes,
// expansions or a redirection make it something only the shell can say.
std::optional<std::string> first_program(std::string_view command) {
  constexpr std::string_view ends = " \t\n;&|<>()";
  constexpr std::string_view unknowable = "\"'`$\\*?[~{=#";
  for (;;) {
    while (!command.empty() && is_blank(command.front())) command.remove_prefix(1);
    const std::size_t end = std::min(command.find_first_of(ends), command.size());
    const std::string_view word = command.substr(0, end);
    if (word.empty()) return std::nullopt;
    if (end < command.size() && (command[end] == '<' || command[end] == '>')) return std::nullopt;
    if (is_assignment(word) && word.find_first_of("\"'`$\\") == std::string_view::npos) {
      command.remove_prefix(end);
      continue;
    }
    if (word.find_first_of(unknowable) != std::string_view::npos) return std::nullopt;
    return std::string(word);
  }
}

bool is_shell_word(std::string_view word) {
  return std::find(shell_words.begin(), shell_words.end(), word) != shell_words.end();
}

std::string environment_value(const std::vector<std::string>& environment, std::string_view name,
                              std::string_view otherwise) {
  const std::string key = std::string(name) + "=";
  for (const std::string& entry : environment)
    if (entry.starts_with(key)) return entry.substr(key.size());
  return std::string(otherwise);
}

bool found_on_path(const std::string& program, const CheckHost& host) {
  if (program.find('/') != std::string::npos) return host.can_run(program);
  const std::string path = environment_value(host.environment(), "PATH", default_path);
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = std::min(path.find(':', start), path.size());
    // An empty entry is the directory the command runs in.
    const std::string directory = colon == start ? "." : path.substr(start, colon - start);
    if (host.can_run(directory + "/" + program)) return true;
    if (colon == path.size()) return false;
    start = colon + 1;
  }
}

// --- Documents ---

// A host file that a name as written cannot reach, and the name that does.
struct OtherName {
  std::string host_name;
  std::string dos_name;
};

struct Reach {
  // The host file that the name opens, relative to the start directory.
  std::optional<std::string> host_path;
  ErrorNumber error = 0;
  std::optional<OtherName> instead;
  // Another host file of that folder whose name is the one written but for
  // letter case, which the name therefore does not open.
  std::optional<std::string> passed_over;
  // A gzip stream, paged as the text it holds.
  bool compressed = false;
};

bool same_ignoring_case(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// The last component of a name as written.
std::string_view written_file_part(std::string_view name) {
  const std::size_t separator = name.find_last_of("\\/");
  if (separator != std::string_view::npos) return name.substr(separator + 1);
  if (name.size() >= 2 && name[1] == ':') return name.substr(2);
  return name;
}

// For a name that found no file: a host file in the directory it names
// whose own name it is, ignoring case, and the DOS name that reaches that
// file (its short alias, for a long name).
std::optional<OtherName> reachable_name(InputFiles& files, WatchedFiles& watched,
                                        const std::string& name) {
  const std::string wanted(written_file_part(name));
  const std::string directory_part = name.substr(0, name.size() - wanted.size());
  if (wanted.empty()) return std::nullopt;

  std::string host_directory;
  if (!directory_part.empty()) {
    // Opening the directory itself walks the lens to it, and then fails:
    // a directory is no file to read.
    watched.forget();
    try {
      files.open_for_reading(1, directory_part);
    } catch (const Failure& failure) {
      if (failure.number != err::path_file_access_error || !watched.last_listed)
        return std::nullopt;
    }
    close_quietly(files);
    if (!watched.last_listed) return std::nullopt;
    host_directory = *watched.last_listed;
  }
  std::vector<std::string> names;
  try {
    names = watched.list_directory(host_directory);
  } catch (const Failure&) {
    return std::nullopt;
  }
  const std::vector<DosForm> forms = dos_forms_of(names);
  const auto other = [&](std::size_t i) {
    return OtherName{host_directory.empty() ? names[i] : host_directory + "/" + names[i],
                     directory_part + forms[i].name};
  };
  for (std::size_t i = 0; i < names.size(); ++i)
    if (same_ignoring_case(names[i], wanted) && !forms[i].name.empty()) return other(i);
  // A long name cut to 8.3 (manual.html as MANUAL.HTM) reached its file in
  // earlier versions; only the alias does now, so a command file written
  // for them is told which.
  const std::optional<std::string> written = fold_component(wanted);
  if (!written) return std::nullopt;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!forms[i].name.empty() && forms[i].name != *written && fold_component(names[i]) == written)
      return other(i);
  return std::nullopt;
}

// A file beside the one opened whose own name is the name written, letter
// case apart: the name reached the other by its DOS form.
std::optional<std::string> passed_over_file(WatchedFiles& watched, const std::string& host_path,
                                            std::string_view written) {
  const std::size_t slash = host_path.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : host_path.substr(0, slash);
  const std::string opened = host_path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (opened == written) return std::nullopt;
  try {
    for (const std::string& name : watched.list_directory(directory))
      if (name != opened && same_ignoring_case(name, written))
        return directory.empty() ? name : directory + "/" + name;
  } catch (const Failure&) {
    // A folder that cannot be listed shows no rival.
  }
  return std::nullopt;
}

// What the viewer meets when it opens the document and tests for its end.
Reach reach_document(InputFiles& files, WatchedFiles& watched, const std::string& name) {
  Reach reach;
  watched.forget();
  try {
    files.open_for_reading(1, name);
    reach.host_path = watched.last_opened;
    // A device or FIFO may wait for data that never comes; a file is read.
    if (!watched.last_was_device) {
      reach.compressed = files.settle_text_form(1, true).compressed;
      files.at_end_of_file(1);
    }
  } catch (const Failure& failure) {
    reach.error = failure.number;
  }
  close_quietly(files);
  if (reach.error == err::file_not_found || reach.error == err::bad_file_name)
    reach.instead = reachable_name(files, watched, name);
  if (reach.host_path)
    reach.passed_over = passed_over_file(watched, *reach.host_path, written_file_part(name));
  return reach;
}

// --- Problems ---

enum class Severity { Error, Warning };

struct Problem {
  Severity severity;
  std::optional<TextPosition> at;
  // From 1; 0 for the file as a whole.
  std::size_t record = 0;
  std::optional<int> field;
  std::string text;
  // The first line that ends in LF alone: what comes after it in the file
  // follows from it, and is told under it rather than on its own.
  bool line_ends_cause = false;
};

// How a field may be quoted, for the messages of the slips that break it.
constexpr std::string_view quoting_rule =
    "a field is quoted only when a double quote is its first character, and then it ends at the "
    "next double quote";

class Checker {
 public:
  Checker(FileService& files, const CheckHost& host, const CheckOptions& options)
      : watched_(files), files_(watched_), host_(host), options_(options) {}

  CheckReport run();

 private:
  void load();
  void check_layout(const Walk& walk);
  void check_quotes(std::size_t index, const RecordRead& record, int field);
  void check_short_line(std::size_t index, const RecordRead& record);
  void check_records(const Walk& walk);
  void check_record(std::size_t index, const RecordRead& record, bool utf8_names);
  void check_name(std::size_t index, const RecordRead& record, bool utf8_names);
  std::string slot_line(int slot);
  const Reach& document(const std::string& name);

  // A problem that starts where `at` is, in a record counted from 1 (0 for
  // the file as a whole) and maybe in one of its fields.
  void add(Severity severity, std::optional<TextPosition> at, std::size_t record,
           std::optional<int> field, std::string text);
  // One that starts at a field of the record with this index, or at the
  // record itself.
  void add_at(Severity severity, const RecordRead& record, std::size_t index,
              std::optional<int> field, std::string text);
  std::string file_shown() const;

  WatchedFiles watched_;
  InputFiles files_;
  const CheckHost& host_;
  const CheckOptions& options_;
  CommandTable table_;
  std::optional<ErrorNumber> load_error_;
  std::optional<std::string> host_name_;
  bool device_ = false;
  std::map<std::string, Reach> documents_;
  std::vector<Problem> problems_;
  bool interpreter_checked_ = false;
};

void Checker::add(Severity severity, std::optional<TextPosition> at, std::size_t record,
                  std::optional<int> field, std::string text) {
  problems_.push_back({severity, at, record, field, std::move(text)});
}

void Checker::add_at(Severity severity, const RecordRead& record, std::size_t index,
                     std::optional<int> field, std::string text) {
  add(severity, field ? record.fields[*field].start : record.start, index + 1, field,
      std::move(text));
}

std::string Checker::file_shown() const {
  // The folder as the user named it, escaped as any text from outside.
  std::string shown = visible_bytes(options_.directory, options_.utf8);
  if (!shown.empty() && shown.back() != '/') shown += '/';
  return shown + visible_bytes(host_name_.value_or(std::string(command_file_name)), options_.utf8);
}

void Checker::load() {
  LoadSteps steps;
  watched_.forget();
  try {
    load_command_table(table_, files_, steps);
  } catch (const Failure& failure) {
    // Closing the file after a good load was refused.
    steps.error = failure.number;
    close_quietly(files_);
  }
  load_error_ = steps.error;
  if (watched_.last_opened) {
    host_name_ = watched_.last_opened;
    device_ = watched_.last_was_device;
  }
}

const Reach& Checker::document(const std::string& name) {
  const auto found = documents_.find(name);
  if (found != documents_.end()) return found->second;
  return documents_.emplace(name, reach_document(files_, watched_, name)).first->second;
}

// How the file's records fall: lines run together, blank lines, records
// cut short or beyond those the menu can show.
void Checker::check_layout(const Walk& walk) {
  const bool utf8 = options_.utf8;
  std::size_t complete = 0;
  std::size_t joins = 0;
  for (const RecordRead& record : walk.records)
    joins +=
        static_cast<std::size_t>(std::count_if(record.fields.begin(), record.fields.end(),
                                               [](const FieldRead& f) { return f.joined_at; }));
  bool cause_told = false;
  // A quote left open by the field before: this field's odd quote closes
  // it, and the slip is that field's.
  bool quote_open = false;
  for (std::size_t r = 0; r < walk.records.size(); ++r) {
    const RecordRead& record = walk.records[r];
    if (record.complete()) ++complete;
    const bool all_blank = std::all_of(record.fields.begin(), record.fields.end(),
                                       [](const FieldRead& f) { return is_blank_line(f); });
    bool slipped = false;
    for (int f = 0; f < static_cast<int>(record.fields.size()); ++f) {
      const FieldRead& field = record.fields[f];
      if (field.joined_at && !cause_told) {
        // Told once, with the fix: every other line of such a file goes
        // wrong the same way, and the rest of its problems follow from it.
        cause_told = true;
        add_at(Severity::Error, record, r, f,
               "line " + std::to_string(field.joined_at->line) + " ends in LF alone" +
                   (joins > 1 ? ", as later lines do," : "") +
                   " and only a CR ends a field, so this field runs on into the next line and "
                   "reads " +
                   quoted(field.value, utf8) +
                   "; the fields after it are read out of place. Give the file CR LF line "
                   "ends: unix2dos " +
                   file_shown() + ", or :set ff=dos in vim before writing it");
        problems_.back().line_ends_cause = true;
      } else if (field.joined_at) {
        add_at(Severity::Error, record, r, f,
               "runs on past the end of line " + std::to_string(field.joined_at->line) +
                   " and reads " + quoted(field.value, utf8));
      }
      // Three blank lines make an empty slot, which is harmless; fewer
      // move every field after them along.
      if (is_blank_line(field) && record.complete() && !all_blank)
        add_at(Severity::Error, record, r, f,
               "blank line " + std::to_string(field.start.line) + " is read as an empty " +
                   std::string(field_names[f]) + ", and every later field moves one place along");
      slipped = slipped || field.quotes.slip != QuoteSlip::None || field.joined_at;
      const bool closes_open_quote = quote_open && field.quotes.slip == QuoteSlip::QuoteInsideField;
      quote_open = field.quotes.slip == QuoteSlip::QuoteInsideField && !closes_open_quote;
      if (!closes_open_quote) check_quotes(r, record, f);
    }
    if (!slipped) check_short_line(r, record);
  }

  if (walk.error) {
    const std::size_t r = walk.records.empty() || walk.records.back().complete()
                              ? walk.records.size()
                              : walk.records.size() - 1;
    const RecordRead* record = r < walk.records.size() ? &walk.records[r] : nullptr;
    const std::size_t fields_read = record ? record->fields.size() : 0;
    const bool nothing_but_blanks =
        !record || std::all_of(record->fields.begin(), record->fields.end(),
                               [](const FieldRead& f) { return f.value.empty(); });
    const TextPosition start = record ? record->start : walk.error_at;
    if (*walk.error == err::input_past_end && nothing_but_blanks) {
      add(Severity::Error, start, r + 1, std::nullopt,
          std::string(start.column == 1 ? "a blank line" : "blanks") +
              " after the last record, read as a record that the file ends inside: slot 0 "
              "reads FIX ERROR");
    } else if (*walk.error == err::input_past_end) {
      add(Severity::Error, start, r + 1, std::nullopt,
          "cut short, the file ends before its " + std::string(field_names[fields_read]) +
              " (field " + std::to_string(fields_read + 1) + "): slot 0 reads FIX ERROR");
    } else {
      add(Severity::Error, walk.error_at, r + 1, static_cast<int>(fields_read),
          "cannot be read, " + error_words(*walk.error) +
              (*walk.error == err::illegal_function_call
                   ? " (a field of more than 32,766 characters)"
                   : "") +
              ": slot 0 reads FIX ERROR");
    }
  }

  if (complete == exit_slot + 1 && !walk.error)
    add_at(Severity::Error, walk.records[exit_slot], exit_slot, std::nullopt,
           "never shown: slot 6 shows the seventh record only when the file has an eighth, and "
           "is EXIT LORAMENU otherwise");
  if (complete >= slot_count) {
    add_at(Severity::Warning, walk.records[exit_slot], exit_slot, std::nullopt,
           "shown in slot 6, where RETURN leaves LORAMENU whatever its kind");
    add_at(Severity::Warning, walk.records[about_slot], about_slot, std::nullopt,
           "never shown, since slot 7 is always ABOUT VANTOLA");
  }
  if (walk.beyond_eighth)
    add(Severity::Error, walk.beyond_eighth, slot_count + 1, std::nullopt,
        "never read, nor anything after it: the menu reads eight records");
}

void Checker::check_quotes(std::size_t r, const RecordRead& record, int f) {
  const bool utf8 = options_.utf8;
  const FieldRead& field = record.fields[f];
  const std::string& text = field.quotes.text;
  switch (field.quotes.slip) {
    case QuoteSlip::None: return;
    case QuoteSlip::TextAfterClosingQuote:
      add(Severity::Error, field.quotes_at, r + 1, f,
          quoted(text, utf8) +
              " after the closing quote is read as the next field, and every later field "
              "moves one place along: " +
              std::string(quoting_rule) + "; put the whole field in double quotes, or none of it");
      return;
    case QuoteSlip::DroppedAfterClosingQuote:
      add(Severity::Warning, field.quotes_at, r + 1, f,
          quoted(text, utf8) + " after the closing quote is dropped: " + std::string(quoting_rule) +
              ", and what follows it up to the comma is left out");
      return;
    case QuoteSlip::QuoteInsideField:
      add(Severity::Warning, field.quotes_at, r + 1, f,
          "the double quote here quotes nothing, and the comma after it ends the field at " +
              quoted(field.value, utf8) + ": " + std::string(quoting_rule) +
              "; a quoted field cannot hold a double quote, so quote the whole field and use "
              "single quotes inside it");
      return;
  }
}

// A line that ends before the record does: the fields it lacks are read
// from the next line, and the record after it starts in the middle of one.
// A record laid out over lines on purpose ends where a line does.
void Checker::check_short_line(std::size_t r, const RecordRead& record) {
  if (!record.complete() || record.start.column != 1) return;
  const auto ends_a_line = [](const FieldRead& field) {
    return field.end.column == 1 && field.end.line > field.start.line;
  };
  if (ends_a_line(record.fields[2])) return;
  for (int f = 0; f < fields_per_record - 1; ++f) {
    const FieldRead& field = record.fields[f];
    if (is_blank_line(field)) return;
    if (!ends_a_line(field)) continue;
    const FieldRead& next = record.fields[f + 1];
    const std::string held = f == 0 ? "only the name" : "only the name and the argument";
    const std::string missing = f == 0 ? "the argument and the kind are" : "the kind is";
    add_at(Severity::Error, record, r, std::nullopt,
           "line " + std::to_string(record.start.line) + " holds " + held + " (" +
               std::to_string(f + 1) + " of the 3 fields): " + missing + " read from line " +
               std::to_string(next.start.line) + ", starting with " +
               quoted(next.value, options_.utf8) + ", and every later field moves along");
    return;
  }
}

void Checker::check_records(const Walk& walk) {
  for (std::size_t r = 0; r < walk.records.size(); ++r) {
    const RecordRead& record = walk.records[r];
    if (!record.complete()) continue;
    if (r < record_slots) {
      check_record(r, record, walk.utf8_names);
    } else if (r == exit_slot && walk.records.size() == slot_count) {
      // The seventh of eight records names the exit slot; only its name shows.
      check_name(r, record, walk.utf8_names);
    }
  }
}

void Checker::check_name(std::size_t r, const RecordRead& record, bool utf8_names) {
  // A code is one cell of the menu, however many bytes wrote it.
  const std::size_t width =
      utf8_names ? convert_utf8_text(record.fields[0].value).size() : record.fields[0].value.size();
  if (width > box_width)
    add_at(Severity::Warning, record, r, 0,
           "the name is " + std::to_string(width) + " characters wide and the menu box 15: " +
               (width > row_width_after_box ? "it starts on the next row"
                                            : "it runs on past the box"));
}

void Checker::check_record(std::size_t r, const RecordRead& record, bool utf8_names) {
  const bool utf8 = options_.utf8;
  const std::string& name = record.fields[0].value;
  const std::string& argument = record.fields[1].value;
  const std::string& kind = record.fields[2].value;

  check_name(r, record, utf8_names);

  if (is_command_kind(kind)) {
    if (argument.size() > longest_command) {
      add_at(Severity::Error, record, r, 1,
             "a command line of " + std::to_string(argument.size()) +
                 " characters, more than 124: RETURN fails with " +
                 error_words(err::illegal_function_call));
      return;
    }
    if (!interpreter_checked_) {
      interpreter_checked_ = true;
      const std::string interpreter = interpreter_argv(host_.environment(), "")[0];
      if (!host_.can_run(interpreter))
        add_at(Severity::Error, record, r, 1,
               "COMSPEC names " + quoted(interpreter, utf8) +
                   ", which cannot be run: RETURN on any command entry fails with " +
                   error_words(err::illegal_function_call));
    }
    if (argument.empty()) {
      // As the interpreter is started for it: with no command to run, it
      // runs what the user types until they leave it.
      add_at(Severity::Warning, record, r, 1,
             "the command line is empty: RETURN starts an interactive shell, " +
                 quoted(interpreter_argv(host_.environment(), "")[0], utf8) +
                 ", which runs whatever the user types until they leave it");
      return;
    }
    if (const std::optional<std::string> program = first_program(argument))
      if (!is_shell_word(*program) && !found_on_path(*program, host_))
        add_at(Severity::Warning, record, r, 1,
               quoted(*program, utf8) + (program->find('/') == std::string::npos
                                             ? " is neither a shell builtin nor found on PATH"
                                             : " is not a program file that can be run"));
  } else if (is_document_kind(kind)) {
    const Reach& reach = document(argument);
    if (reach.error != 0) {
      std::string text =
          "the document cannot be opened: RETURN fails with " + error_words(reach.error);
      if (reach.instead)
        text += "; write " + quoted(reach.instead->dos_name, utf8) + " to reach " +
                visible_bytes(reach.instead->host_name, utf8);
      add_at(Severity::Error, record, r, 1, std::move(text));
    } else if (reach.passed_over && reach.host_path) {
      add_at(Severity::Warning, record, r, 1,
             quoted(argument, utf8) + " opens " + visible_bytes(*reach.host_path, utf8) + ", not " +
                 visible_bytes(*reach.passed_over, utf8) +
                 ", whose name it is but for letter case: write the name exactly as the folder "
                 "has it to open that one");
    }
  } else if (!name.empty() || !argument.empty() || !kind.empty()) {
    // A record of nothing at all is an empty slot, as the menu's own are.
    add_at(Severity::Warning, record, r, 2,
           quoted(kind, utf8) + " is none of the kinds 1 to 4: RETURN " + std::string(notice));
  }
}

std::string Checker::slot_line(int slot) {
  const bool utf8 = options_.utf8;
  const CommandEntry& entry = table_[slot];
  // Each code of a name takes one cell, however many bytes its glyph takes.
  std::string line = "slot " + std::to_string(slot) + "  " +
                     column(glyphs_of(entry.name, utf8), entry.name.size(), box_width + 2);
  if (slot == exit_slot) return line + column("", 0, kind_width) + "leaves LORAMENU";
  if (slot == about_slot) return line + column("", 0, kind_width) + "shows the about panel";

  const std::string kind =
      entry.kind.empty() ? "no kind" : "kind " + visible_bytes(entry.kind, utf8);
  line += column(kind, kind.size(), kind_width);
  if (is_command_kind(entry.kind)) {
    const std::string& command = entry.argument;
    if (command.empty())
      return line + "starts the command interpreter on its own: the command line is empty";
    if (command.size() > longest_command)
      return line + "fails with " + error_words(err::illegal_function_call) +
             ": a command line of " + std::to_string(command.size()) + " characters";
    return line + "runs (" + std::to_string(command.size()) +
           " characters): " + visible_bytes(command, utf8);
  }
  if (is_document_kind(entry.kind)) {
    const Reach& reach = document(entry.argument);
    if (reach.error != 0) return line + "fails with " + error_words(reach.error);
    return line + "pages through " + visible_bytes(reach.host_path.value_or(entry.argument), utf8) +
           (reach.compressed ? ", compressed" : "");
  }
  return line + std::string(notice);
}

CheckReport Checker::run() {
  load();
  if (!host_name_) {
    add(Severity::Error, std::nullopt, 0, std::nullopt,
        "cannot be opened, " + error_words(load_error_.value_or(0)) + ": slot 0 reads FIX ERROR");
  } else if (device_) {
    add(Severity::Warning, std::nullopt, 0, std::nullopt,
        "a device or FIFO, which cannot be read twice: only the slots are shown");
  } else {
    const Walk walk = walk_command_file(files_);
    check_layout(walk);
    check_records(walk);
  }

  std::string text = file_shown() + ", as the menu reads it:\n";
  for (int slot = 0; slot < slot_count; ++slot) text += slot_line(slot) + '\n';
  text += '\n';

  std::stable_sort(problems_.begin(), problems_.end(), [](const Problem& a, const Problem& b) {
    return a.at.value_or(TextPosition{}).offset < b.at.value_or(TextPosition{}).offset;
  });
  // After LF line ends, what goes wrong further on is told under them, as
  // notes that count for nothing on their own.
  std::optional<std::uint64_t> folded_from;
  std::size_t errors = 0;
  std::size_t warnings = 0;
  for (const Problem& problem : problems_) {
    const bool note = folded_from && problem.at && problem.at->offset >= *folded_from;
    if (problem.line_ends_cause && !folded_from) folded_from = problem.at->offset;
    if (!note) (problem.severity == Severity::Error ? errors : warnings)++;
    text += note ? "  " + file_shown() : file_shown();
    if (problem.at)
      text += ':' + std::to_string(problem.at->line) + ':' + std::to_string(problem.at->column);
    text += note ? ": note: " : problem.severity == Severity::Error ? ": error: " : ": warning: ";
    if (problem.record != 0) {
      text += "record " + std::to_string(problem.record);
      if (problem.field)
        text += ", field " + std::to_string(*problem.field + 1) + " (" +
                std::string(field_names[*problem.field]) + ")";
      text += ": ";
    }
    text += problem.text + '\n';
  }
  if (errors == 0 && warnings == 0)
    text += "no problems\n";
  else if (errors == 0)
    text += counted(warnings, "warning") + '\n';
  else if (warnings == 0)
    text += counted(errors, "error") + '\n';
  else
    text += counted(errors, "error") + ", " + counted(warnings, "warning") + '\n';
  return {std::move(text), errors == 0 ? 0 : 1};
}

}  // namespace

CheckReport check_command_file(FileService& files, const CheckHost& host,
                               const CheckOptions& options) {
  return Checker(files, host, options).run();
}

}  // namespace loramenu
