#include "platform/core/whole_path.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/core/ascii.h"
#include "platform/core/text_codec.h"

namespace pelmaris::core {
namespace {

// The bytes with each one that starts no UTF-8 character as \xHH.
std::string EscapedBytes(std::string_view bytes) {
  std::string shown;
  for (size_t pos = 0; pos < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (pos + length <= bytes.size() && IsValidUtf8(bytes.substr(pos, length))) {
      shown.append(bytes.substr(pos, length));
      pos += length;
      continue;
    }
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02X", lead);
    shown += escape;
    ++pos;
  }
  return shown;
}

}  // namespace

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

CString WholeDestination(const CString& destination) {
  const CString variable = u"[pelmarisvariable:";
  return destination.Left(variable.GetLength()) == variable ? destination : WholePath(destination);
}

CString NonUtf8PathMessage(std::string_view path) {
  if (IsValidUtf8(path)) return {};
  for (size_t start = 0; start <= path.size();) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view name = path.substr(start, end - start);
    if (!IsValidUtf8(name)) {
      const bool folder = end < path.size();
      return CString(u"The path \"" + CString(EscapedBytes(path)) + u"\" cannot be used: the " +
                     (folder ? u"folder" : u"file") + u" name \"" + CString(EscapedBytes(name)) +
                     u"\" is not UTF-8 text.");
    }
    start = end + 1;
  }
  return {};  // not reached: a byte that is not UTF-8 lies in some name, as "/" is in no character
}

CString NonUtf8ArgumentMessage(std::string_view argument) {
  if (argument.size() > 1 && (argument[0] == '/' || argument[0] == '-')) {
    size_t end = 1;
    while (end < argument.size() && IsAsciiLetter(argument[end])) ++end;
    if (end > 1 && end < argument.size() && argument[end] == ':') argument.remove_prefix(end + 1);
  }
  return NonUtf8PathMessage(argument);
}

}  // namespace pelmaris::core
