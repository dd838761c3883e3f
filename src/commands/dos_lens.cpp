#include "commands/dos_lens.hpp"

#include <vector>

#include "commands/dos_names.hpp"
#include "commands/short_aliases.hpp"
#include "errors/jumps.hpp"

namespace loramenu {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

std::vector<std::string_view> split_components(std::string_view path) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i)
    if (i == path.size() || is_separator(path[i])) {
      components.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  return components;
}

std::string join(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  std::string path = directory;
  path += '/';
  path += name;
  return path;
}

// The host name in a directory that the component means.
std::string find_entry(FileService& files, const std::string& directory, std::string_view component,
                       bool last) {
  const std::vector<std::string> names = files.list_directory(directory);
  if (std::optional<std::string> found = match_component(names, component)) return *found;
  raise_failure(last ? err::file_not_found : err::path_not_found);
}

}  // namespace

std::optional<std::string> lens_current_directory(char drive) {
  if (drive == lens_drive) return std::string();
  return std::nullopt;
}

std::optional<std::string> match_component(std::span<const std::string> host_names,
                                           std::string_view component) {
  const std::vector<DosForm> forms = dos_forms_of(host_names);
  const std::string* best = nullptr;
  for (std::size_t i = 0; i < host_names.size(); ++i) {
    const std::string& name = host_names[i];
    // A name that nothing can reach has no form at all, and an empty
    // component is no name.
    if (forms[i].name.empty() || forms[i].name != component) continue;
    if (name == component) return name;
    if (best == nullptr || name < *best) best = &name;
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

OpenedFile open_dos_path(FileService& files, std::string_view dos_path) {
  if (dos_path.size() < 2 || dos_path[0] != lens_drive || dos_path[1] != ':')
    raise_failure(err::device_unavailable);
  std::string_view rest = dos_path.substr(2);
  if (!rest.empty() && is_separator(rest.front())) rest.remove_prefix(1);
  const std::vector<std::string_view> components = split_components(rest);

  std::string host_path;
  for (std::size_t i = 0; i + 1 < components.size(); ++i)
    host_path = join(host_path, find_entry(files, host_path, components[i], false));

  if (components.back().empty()) {
    // The path ends in a separator: it names a directory, which is there
    // or not, but never a file to read.
    files.list_directory(host_path);
    raise_failure(err::path_file_access_error);
  }
  // A host name written exactly as the component is its own DOS form and
  // wins over every other match; where it is there, no listing is needed.
  const std::string_view last = components.back();
  if (fold_component(last) == last)
    if (std::optional<OpenedFile> opened = files.open_if_there(join(host_path, last)))
      return *opened;
  return files.open(join(host_path, find_entry(files, host_path, last, true)));
}

}  // namespace loramenu
