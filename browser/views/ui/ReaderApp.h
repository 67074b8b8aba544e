#pragma once
// The browser program's windowed start: settings, the dialog windows, the wait dialog, the
// one document with its frame, then the optional cube on the command line.
#include <vector>

#include "platform/ui/win_app_ex.h"

class CReaderApp : public pelmaris::ui::CWinAppEx {
 public:
  explicit CReaderApp(std::vector<CString> arguments);

  bool InitInstance() override;

 private:
  void OnFileOpen();

  std::vector<CString> m_arguments;
};

// Runs the windowed browser; the process exit code.
int RunBrowser(int argc, char** argv);
