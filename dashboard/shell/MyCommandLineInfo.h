#pragma once
// The dashboard program's command line: "clipboard" (any case) pastes the clipboard report
// into the first new dashboard; "task:" + file and "log:" + file (exact case) run a
// publishing task unattended. Only these are switches ("/home/..." is a path); the first
// other argument is the dashboard file.
#include <vector>

#include "platform/core/cstring.h"

class CMyCommandLineInfo {
 public:
  virtual ~CMyCommandLineInfo() = default;
  // param without its "/" or "-" when flag is set.
  virtual void ParseParam(const CString& param, bool flag, bool last);

  bool m_bClipboard = false;
  bool m_bTask = false;
  CString m_strLogFile;
  CString m_strTaskFile;
  CString m_strFileName;
  // Why an argument given as bytes that are not UTF-8 cannot be used (NonUtf8ArgumentMessage);
  // empty when every one can.
  CString m_strArgumentProblem;
};

// Parses the program's arguments (argv[0] excluded) into info.
void ParseCommandLine(CMyCommandLineInfo& info, const std::vector<CString>& arguments);
