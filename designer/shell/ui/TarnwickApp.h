#pragma once
// The designer's windowed application: checks the ODBC environment, keeps six recent
// projects, joins the project document to the main window, and opens the project of the
// command line or a new one.
#include <sql.h>

#include "designer/app/MyCommandLineInfo.h"
#include "designer/shell/ui/WindowedDesigner.h"
#include "platform/ui/win_app_ex.h"

class CTarnwickApp : public pelmaris::ui::CWinAppEx {
 public:
  static constexpr UINT kDocTemplateId = 128;

  explicit CTarnwickApp(CMyCommandLineInfo info);

  // The project document joined to the main window (template 128).
  static std::unique_ptr<pelmaris::ui::CSingleDocTemplate> MakeDocTemplate();

  bool InitInstance() override;
  int ExitInstance() override;

  // Opens the command line's project, else a new one; false when that project fails.
  bool ProcessShellCommand();
  void OnAppAbout();
  void OnFileOpen();
  void OnTechnicalSupport();

 private:
  bool AllocateOdbcEnvironment();

  CMyCommandLineInfo m_cmdInfo;
  SQLHENV m_hEnv = SQL_NULL_HENV;
};
