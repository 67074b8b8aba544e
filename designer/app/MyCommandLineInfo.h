#pragma once
// The designer's command line: "/build" (any case) builds the project unattended, "/log:" and
// a path (case-sensitive "log", one separator character) names the log of that build; "first",
// "deletehistory" and "adjustdirectoryandrebuild" are accepted and change nothing. Only these
// are switches ("/home/..." and "/logs/..." are paths); the first other argument is the
// project file.
#include <vector>

#include "platform/core/cstring.h"

class CMyCommandLineInfo {
 public:
  // param without its "/" or "-" when flag is set.
  void ParseParam(const CString& param, bool flag, bool last);

  bool m_bBuild = false;
  CString m_strLogFile;
  CString m_strFileName;
  // Why the project or the log, given as bytes that are not UTF-8, cannot be used
  // (NonUtf8PathMessage); empty when it can.
  CString m_strFileNameProblem;
  CString m_strLogFileProblem;
};

// Parses the program's arguments (argv[0] excluded) into info.
void ParseCommandLine(CMyCommandLineInfo& info, const std::vector<CString>& arguments);
// The same from main's arguments.
void ParseCommandLine(CMyCommandLineInfo& info, int argc, char** argv);
