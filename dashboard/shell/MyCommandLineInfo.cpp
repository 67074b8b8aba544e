#include "dashboard/shell/MyCommandLineInfo.h"

#include <filesystem>

namespace {

bool IsSwitch(const CString& name) {
  return name.CompareNoCase(u"clipboard") == 0 || name.Left(5) == u"task:" || name.Left(4) == u"log:";
}

// A marked word is a known switch, a "-" word, or a "/" word that holds no further "/" and
// names no file: "/" also begins an absolute path, and an unknown flag is skipped rather than
// opened as the dashboard.
bool IsMarked(const CString& argument) {
  if (argument.IsEmpty() || (argument[0] != u'/' && argument[0] != u'-')) return false;
  if (argument[0] == u'-' || IsSwitch(argument.Mid(1))) return true;
  if (argument.Find(u'/', 1) >= 0) return false;
  std::error_code error;
  return !std::filesystem::exists(std::filesystem::path(argument.ToUtf8()), error);
}

}  // namespace

void CMyCommandLineInfo::ParseParam(const CString& param, bool flag, bool last) {
  (void)last;
  if (!flag) {
    if (m_strFileName.IsEmpty()) m_strFileName = param;
    return;
  }
  if (param.CompareNoCase(u"clipboard") == 0) {
    m_bClipboard = true;
  } else if (param.Left(5) == u"task:") {
    m_bTask = true;
    m_strTaskFile = param.Mid(5);
  } else if (param.Left(4) == u"log:") {
    m_strLogFile = param.Mid(4);
  }
}

void ParseCommandLine(CMyCommandLineInfo& info, const std::vector<CString>& arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const CString& argument = arguments[i];
    const bool last = i + 1 == arguments.size();
    if (IsMarked(argument)) {
      info.ParseParam(argument.Mid(1), true, last);
    } else {
      info.ParseParam(argument, false, last);
    }
  }
}
