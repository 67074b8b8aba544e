#include "dashboard/shell/MyCommandLineInfo.h"

namespace {

bool IsSwitch(const CString& name) {
  return name.CompareNoCase(u"clipboard") == 0 || name.Left(5) == u"task:" || name.Left(4) == u"log:";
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
    const bool marked = !argument.IsEmpty() && (argument[0] == u'/' || argument[0] == u'-');
    if (marked && IsSwitch(argument.Mid(1))) {
      info.ParseParam(argument.Mid(1), true, last);
    } else {
      info.ParseParam(argument, false, last);
    }
  }
}
