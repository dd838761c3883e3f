#include "commands/dos_names.hpp"

#include <array>

namespace loramenu {

namespace {

bool is_forbidden(unsigned char c) {
  return c < 32 ||
         std::string_view("\"+,:;<=>[]|").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Appends the characters of a name to a DOS path one at a time, keeping the
// state of the component being written: how long its name part is, whether
// it has its dot yet, and whether it is so far nothing but dots (which
// decides between "." and ".." and a bad name).
class PathBuilder {
 public:
  // Components begin at or after root: a ".." there would climb above it.
  PathBuilder(std::string start, std::size_t root)
      : path_(start), written_(std::move(start)), root_(root) {
    begin_component();
  }

  ErrorNumber add(char c) {
    if (is_forbidden(static_cast<unsigned char>(c))) return err::bad_file_name;
    if (c == '*' || c == '?') wildcard_ = true;
    if (is_separator(c)) return end_component(c);
    if (c == '.') return add_dot();
    if (dots_ > 0) return err::bad_file_name;  // ".x" and "..x"
    other_ = true;
    written_.push_back(c);
    if (!has_dot_) {
      if (name_length_ < 8) {
        ++name_length_;
        return append(fold_letter(c));
      }
      // A ninth name character starts an extension of up to four.
      if (const ErrorNumber e = append('.')) return e;
      has_dot_ = true;
      extension_room_ = 4;
    }
    if (extension_room_ == 0) return 0;  // dropped
    --extension_room_;
    return append(fold_letter(c));
  }

  // The end of the name ends its last component.
  ErrorNumber finish() { return close_dots(); }

  bool wildcard() const { return wildcard_; }
  const std::string& path() const { return path_; }
  const std::string& written() const { return written_; }

 private:
  ErrorNumber append(char c) {
    if (path_.size() + 1 > max_dos_path) return err::bad_file_name;
    path_.push_back(c);
    return 0;
  }

  ErrorNumber add_dot() {
    written_.push_back('.');
    if (!other_) {
      if (++dots_ == 3) return err::bad_file_name;  // "..."
      return append('.');
    }
    if (has_dot_) return err::bad_file_name;  // a second dot, the inserted one included
    has_dot_ = true;
    extension_room_ = 3;
    return append('.');
  }

  // "." and ".." vanish from the path. A name's own dot with nothing after
  // it goes too: "README." is the file README, which has no extension.
  ErrorNumber close_dots() {
    if (other_) {
      if (has_dot_ && path_.back() == '.') path_.pop_back();
      return 0;
    }
    if (dots_ == 0) return 0;
    if (dots_ == 1) {
      path_.resize(component_start_);
      written_.resize(written_start_);
      return 0;
    }
    // ".." takes the component before it along; the separator in front of
    // that one stays and serves the next component.
    if (component_start_ <= root_) return err::bad_file_name;
    path_.resize(start_of_previous(path_, component_start_));
    written_.resize(start_of_previous(written_, written_start_));
    return 0;
  }

  std::size_t start_of_previous(const std::string& path, std::size_t component_start) const {
    std::size_t previous = component_start - 1;  // its separator
    while (previous > root_ && !is_separator(path[previous - 1])) --previous;
    return previous;
  }

  ErrorNumber end_component(char separator) {
    const bool vanished = !other_ && dots_ > 0;
    if (const ErrorNumber e = close_dots()) return e;
    if (!vanished) {
      if (const ErrorNumber e = append(separator)) return e;
      written_.push_back(separator);
    }
    begin_component();
    return 0;
  }

  void begin_component() {
    component_start_ = path_.size();
    written_start_ = written_.size();
    name_length_ = 0;
    extension_room_ = 0;
    dots_ = 0;
    has_dot_ = false;
    other_ = false;
  }

  std::string path_;
  // The same components as the name wrote them, before any folding: the
  // lens looks for a host name written exactly so first.
  std::string written_;
  std::size_t root_;
  std::size_t component_start_ = 0;
  std::size_t written_start_ = 0;
  int name_length_ = 0;
  int extension_room_ = 0;
  int dots_ = 0;
  bool has_dot_ = false;
  bool other_ = false;
  bool wildcard_ = false;
};

struct DeviceWord {
  std::string_view word;
  ErrorNumber error;  // 0: the device opens
  NameTarget target;
};

// The devices that a name can address with a colon after four letters.
constexpr std::array<DeviceWord, 9> device_words{{
    {"KYBD", 0, NameTarget::Keyboard},
    {"COM1", 0, NameTarget::Serial},
    {"COM2", 0, NameTarget::Serial},
    // Output only: nothing to read from them.
    {"SCRN", err::bad_file_mode, NameTarget::DiskPath},
    {"CONS", err::bad_file_mode, NameTarget::DiskPath},
    {"LPT1", err::bad_file_mode, NameTarget::DiskPath},
    {"LPT2", err::bad_file_mode, NameTarget::DiskPath},
    {"LPT3", err::bad_file_mode, NameTarget::DiskPath},
    {"PIPE", err::device_unavailable, NameTarget::DiskPath},
}};

NameOutcome refused(ErrorNumber error) { return NameOutcome{error, NameTarget::DiskPath, {}, {}}; }

}  // namespace

NameOutcome apply_name_rules(std::string_view name, char current_drive,
                             const DirectoryLookup& current_directory) {
  if (name.empty()) return refused(err::bad_file_name_or_number);

  if (name.size() >= 5 && name[4] == ':') {
    std::string word;
    for (char c : name.substr(0, 4)) word.push_back(fold_letter(c));
    for (const DeviceWord& device : device_words)
      if (device.word == word) {
        if (device.error != 0) return refused(device.error);
        return NameOutcome{0, device.target, std::string(name.substr(5)), {}};
      }
  }

  char drive = current_drive;
  std::string_view rest = name;
  if (name.size() >= 2 && name[1] == ':') {
    drive = fold_letter(name[0]);
    rest = name.substr(2);
  }
  std::string start{drive, ':'};
  if (rest.empty() || !is_separator(rest.front())) {
    const std::optional<std::string> directory = current_directory(drive);
    if (!directory) return refused(err::device_unavailable);
    start += '\\';
    start += *directory;
    if (!directory->empty() && directory->back() != '\\') start += '\\';
  }

  PathBuilder builder(std::move(start), 3);
  for (char c : rest)
    if (const ErrorNumber e = builder.add(c)) return refused(e);
  if (const ErrorNumber e = builder.finish()) return refused(e);
  if (builder.wildcard() || builder.path().size() > max_dos_path)
    return refused(err::bad_file_name);
  return NameOutcome{0, NameTarget::DiskPath, builder.path(), builder.written()};
}

std::optional<std::string> fold_component(std::string_view component) {
  PathBuilder builder(std::string(), 0);
  for (char c : component) {
    if (is_separator(c)) return std::nullopt;
    if (builder.add(c) != 0) return std::nullopt;
  }
  if (builder.wildcard() || component.empty() || component == "." || component == "..")
    return std::nullopt;
  builder.finish();  // an ordinary component: it can only lose an empty extension
  return builder.path();
}

bool is_valid_short_name(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  std::size_t name_length = 0;
  std::size_t extension_length = 0;
  bool dot = false;
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (is_forbidden(b) || c == '*' || c == '?' || is_separator(c)) return false;
    if (c == '.') {
      if (dot) return false;
      dot = true;
    } else if (dot) {
      if (++extension_length > 3) return false;
    } else if (++name_length > 8) {
      return false;
    }
  }
  return true;
}

std::optional<std::string> own_dos_form(std::string_view host_name) {
  if (!is_valid_short_name(host_name)) return std::nullopt;
  std::string form;
  form.reserve(host_name.size());
  for (const char c : host_name) form.push_back(fold_letter(c));
  if (form.back() == '.') form.pop_back();
  return form;
}

}  // namespace loramenu
