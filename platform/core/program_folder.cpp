#include "platform/core/program_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace pelmaris::core {

CString GetProgramPath() {
  std::string buffer(4096, '\0');
  ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) return {};
  buffer.resize(static_cast<size_t>(length));
  return CString(buffer);
}

CString GetProgramFolder() {
  CString path = GetProgramPath();
  int slash = path.ReverseFind(u'/');
  if (slash < 0) return {};
  return slash == 0 ? CString(u"/") : path.Left(slash);
}

CString GetSiblingProgramPath(const CString& name) {
  CString folder = GetProgramFolder();
  if (folder.IsEmpty() || folder == u"/") return u"/" + name;
  return folder + u"/" + name;
}

std::optional<CString> FindSiblingProgram(const CString& name) {
  CString path = GetSiblingProgramPath(name);
  std::string file = path.ToUtf8();
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (::access(file.c_str(), X_OK) != 0) return std::nullopt;
  return path;
}

namespace {

CString& ScriptHostOverride() {
  static CString path;
  return path;
}

}  // namespace

CString GetScriptHostPath() {
  if (!ScriptHostOverride().IsEmpty()) return ScriptHostOverride();
  return GetSiblingProgramPath(u"cscript");
}

void SetScriptHostPath(const CString& path) { ScriptHostOverride() = path; }

}  // namespace pelmaris::core
