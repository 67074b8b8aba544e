#pragma once
// The designer's windowed application: checks the ODBC environment, keeps six recent
// projects, joins the project document to the main window, and opens the project of the
// command line or a new one. It owns the program's windowed services.
#include <sql.h>

#include "designer/app/MyCommandLineInfo.h"
#include "designer/model/DesignerServices.h"
#include "designer/shell/ui/WindowedDesigner.h"
#include "platform/ui/win_app_ex.h"

class CTarnwickApp : public pelmaris::ui::CWinAppEx {
 public:
  static constexpr UINT kDocTemplateId = 128;

  explicit CTarnwickApp(CMyCommandLineInfo info);

  // The project document joined to the main window (template 128); its documents use services.
  static std::unique_ptr<pelmaris::ui::CSingleDocTemplate> MakeDocTemplate(const CDesignerServices& services);
  const CDesignerServices& GetServices() const { return m_services; }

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
  CDesignerServices m_services;
  SQLHENV m_hEnv = SQL_NULL_HENV;
};
