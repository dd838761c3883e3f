#include "commands/dos_lens.hpp"

#include <algorithm>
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

// The components of a DOS path after its drive and root.
std::vector<std::string_view> path_components(std::string_view dos_path) {
  std::string_view rest = dos_path.substr(std::min<std::size_t>(2, dos_path.size()));
  if (!rest.empty() && is_separator(rest.front())) rest.remove_prefix(1);
  return split_components(rest);
}

std::string join(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  std::string path = directory;
  path += '/';
  path += name;
  return path;
}

// The host name in a directory that the component means.
std::string find_entry(FileService& files, const std::string& directory, std::string_view written,
                       std::string_view component, bool last) {
  const std::vector<std::string> names = files.list_directory(directory);
  if (std::optional<std::string> found = match_component(names, written, component)) return *found;
  raise_failure(last ? err::file_not_found : err::path_not_found);
}

}  // namespace

std::optional<std::string> lens_current_directory(char drive) {
  if (drive == lens_drive) return std::string();
  return std::nullopt;
}

std::optional<std::string> match_component(std::span<const std::string> host_names,
                                           std::string_view written, std::string_view component) {
  // An empty component is no name.
  if (component.empty()) return std::nullopt;
  for (const std::string& name : host_names)
    if (name == written) return name;
  if (const std::optional<std::size_t> found = find_dos_form(host_names, component))
    return host_names[*found];
  return std::nullopt;
}

OpenedFile open_dos_path(FileService& files, std::string_view dos_path) {
  return open_dos_path(files, dos_path, dos_path);
}

OpenedFile open_dos_path(FileService& files, std::string_view dos_path,
                         std::string_view written_path) {
  if (dos_path.size() < 2 || dos_path[0] != lens_drive || dos_path[1] != ':')
    raise_failure(err::device_unavailable);
  const std::vector<std::string_view> components = path_components(dos_path);
  std::vector<std::string_view> written = path_components(written_path);
  // The name rules give both with the same components; a caller that
  // gives no written form of its own has the DOS path written.
  if (written.size() != components.size()) written = components;

  std::string host_path;
  for (std::size_t i = 0; i + 1 < components.size(); ++i)
    host_path = join(host_path, find_entry(files, host_path, written[i], components[i], false));

  if (components.back().empty()) {
    // The path ends in a separator: it names a directory, which is there
    // or not, but never a file to read.
    files.list_directory(host_path);
    raise_failure(err::path_file_access_error);
  }
  // A host name written exactly as the component wins over every other
  // match; where it is there, no listing is needed.
  const std::string_view last = components.back();
  if (!written.back().empty())
    if (std::optional<OpenedFile> opened = files.open_if_there(join(host_path, written.back())))
      return *opened;
  return files.open(join(host_path, find_entry(files, host_path, written.back(), last, true)));
}

}  // namespace loramenu
