#include "platform/core/whole_path.h"

#include <filesystem>
#include <system_error>

namespace pelmaris::core {

std::string WholePath(const std::string& path) {
  if (path.empty()) return {};
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), error);
  if (error) return path;
  std::string whole = absolute.lexically_normal().string();
  if (whole.size() > 1 && whole.back() == '/') whole.pop_back();
  return whole;
}

CString WholePath(const CString& path) {
  const std::string bytes = path.ToUtf8();
  const std::string whole = WholePath(bytes);
  // A path that is whole already stays the very text it was.
  return whole == bytes ? path : CString(whole);
}

}  // namespace pelmaris::core
