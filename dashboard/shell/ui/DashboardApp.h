#pragma once
// The dashboard program's windowed application: eight recent dashboards, the document joined
// to the main frame (template 128), and the dashboard of the command line or a new one, into
// which a "clipboard" start pastes the browser's report.
#include <memory>

#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/engine/DashboardServices.h"
#include "dashboard/shell/MyCommandLineInfo.h"
#include "platform/ui/win_app_ex.h"

class CDashboardApp : public pelmaris::ui::CWinAppEx {
 public:
  static constexpr UINT kDocTemplateId = 128;

  explicit CDashboardApp(CMyCommandLineInfo info);

  // The dashboard document joined to the main frame; its documents use the services, which
  // must outlive the template.
  static std::unique_ptr<pelmaris::ui::CSingleDocTemplate> MakeDocTemplate(const CDashboardServices& services);

  bool InitInstance() override;
  void OnAppAbout();
  void OnFileOpen();

  const CDashboardServices& GetServices() const { return m_services; }

 private:
  bool ProcessShellCommand();

  CMyCommandLineInfo m_cmdInfo;
  CDashboardServices m_services;  // the windowed ones, for the program's life
};

// What every windowed start needs before the first window: the dialog windows, the preview's
// embedded files, the grid's spin editor and the application's document filter.
void InstallDashboardWindows();

// A new dashboard (the New command); the first one after a "clipboard" start takes the
// browser's report, also when that start opened a file first.
CDashboardDoc* NewDashboard();

// Open: the file dialog, then the chosen dashboard.
void OpenDashboard();

// The About box with the product version.
void ShowAboutBox();

int RunWindowedDashboard(int argc, char** argv, const CMyCommandLineInfo& info);
