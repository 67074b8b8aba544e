#include "platform/core/file_system_path.h"

#include <string>
#include <vector>

#include "platform/core/text_codec.h"

namespace pelmaris::core {
namespace {

bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t found; (found = text.find(separator, start)) != std::string_view::npos; start = found + 1) {
    pieces.emplace_back(text.substr(start, found - start));
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

// The name between two "/" appended to the path so far: from each piece on, the longest run of
// pieces that exists joined by "\" is one name; a run that exists nowhere is one piece.
void AppendName(const std::string& name, std::string& path) {
  const std::vector<std::string> pieces = Split(name, '\\');
  for (std::size_t first = 0; first < pieces.size();) {
    const std::string prefix = first == 0 ? path : path + "/";  // the path so far ends with "/" or is empty
    std::string run = pieces[first];
    std::size_t next = first + 1;
    std::string joined = run;
    for (std::size_t last = first + 1; last < pieces.size(); ++last) {
      joined += "\\" + pieces[last];
      if (!Exists(prefix + joined)) continue;
      run = joined;
      next = last + 1;
    }
    path = prefix + run;
    first = next;
  }
}

}  // namespace

std::filesystem::path FileSystemPath(std::string_view utf8_path) {
  if (utf8_path.find('\\') == std::string_view::npos || Exists(std::string(utf8_path))) return std::filesystem::path(utf8_path);
  std::string path;
  const std::vector<std::string> names = Split(utf8_path, '/');
  for (std::size_t name_idx = 0; name_idx < names.size(); ++name_idx) {
    if (name_idx > 0) path += '/';
    if (names[name_idx].find('\\') == std::string::npos) {
      path += names[name_idx];
    } else {
      AppendName(names[name_idx], path);
    }
  }
  return std::filesystem::path(path);
}

std::filesystem::path FileSystemPath(std::u16string_view path) { return FileSystemPath(Utf16ToUtf8(path)); }

}  // namespace pelmaris::core
