#pragma once
// The browser program's windowed start: settings, the dialog windows, the program's services,
// the one document with its frame, then the optional cube on the command line.
#include <vector>

#include "browser/document/BrowserServices.h"
#include "platform/ui/win_app_ex.h"

class CReaderApp : public pelmaris::ui::CWinAppEx {
 public:
  // argument_problem: why the first argument cannot name a cube (NonUtf8PathMessage); empty
  // when it can.
  CReaderApp(std::vector<CString> arguments, CString argument_problem = {});

  bool InitInstance() override;
  const CBrowserServices& GetServices() const { return m_services; }

 private:
  void OnFileOpen();

  std::vector<CString> m_arguments;
  CString m_argumentProblem;
  CBrowserServices m_services;
};

// Runs the windowed browser; the process exit code.
int RunBrowser(int argc, char** argv);
