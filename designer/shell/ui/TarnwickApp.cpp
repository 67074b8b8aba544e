/*
 * Carries the windowed designer from start to exit. InitInstance allocates the ODBC environment,
 * registers the dialog windows and the document template, and only then opens the first project,
 * since opening goes through that template. A failure at the ODBC step or at opening makes it
 * return false. The services are filled in the constructor and lent by reference to each document
 * the template makes. ExitInstance gives the ODBC environment back.
 */
#include "designer/shell/ui/TarnwickApp.h"

#include <sqlext.h>

#include "designer/app/DesignerProcess.h"
#include "designer/cube_build/ui/CubeBuildWindows.h"
#include "designer/shell/AboutDlg.h"
#include "designer/shell/ShellIds.h"
#include "designer/shell/ui/AboutDlgWindow.h"
#include "designer/shell/ui/DesignerDialogWindows.h"
#include "designer/shell/ui/MainFrame.h"
#include "designer/shell/ui/WindowedDesignerServices.h"
#include "designer/sources/ui/SourcesWindows.h"
#include "designer/textfiles/ui/TextFilesWindows.h"
#include "platform/core/profile.h"
#include "platform/core/ui_services.h"
#include "platform/ui/open_help_page.h"
#include "platform/ui/wx_text.h"

CTarnwickApp::CTarnwickApp(CMyCommandLineInfo info) : m_cmdInfo(std::move(info)) {
  FillWindowedDesignerServices(m_services);
  ON_COMMAND(ID_APP_ABOUT, &CTarnwickApp::OnAppAbout);
  ON_COMMAND(ID_FILE_OPEN, &CTarnwickApp::OnFileOpen);
  ON_COMMAND(ID_TECHNICAL_SUPPORT, &CTarnwickApp::OnTechnicalSupport);
}

bool CTarnwickApp::AllocateOdbcEnvironment() {
  const SQLRETURN result = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_hEnv);
  // Success with info also yields a usable handle; only other results count as failure.
  if (result != SQL_SUCCESS && result != SQL_SUCCESS_WITH_INFO) {
    // Left null, so that ExitInstance has nothing to free.
    m_hEnv = SQL_NULL_HENV;
    return false;
  }
  // ODBC wants the version declared on the environment before a connection can be allocated from
  // it.
  SQLSetEnvAttr(m_hEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  return true;
}

bool CTarnwickApp::InitInstance() {
  if (!AllocateOdbcEnvironment()) {
    AfxMessageBox(u"The ODBC environment could not be initialised.", MB_ICONERROR);
    return false;
  }
  LoadStdProfileSettings(kRecentProjectCount);
  // The dialog windows are registered before any project is opened, so that they are available to
  // whatever the opening asks.
  RegisterCubeBuildWindows();
  RegisterAboutWindow();
  RegisterDesignerDialogWindows();
  RegisterSourcesWindows();
  RegisterTextFilesWindows();
  SetDocumentFilter("Pelmaris Writer Projects (*.cubproj)|*.cubproj");
  AddDocTemplate(MakeDocTemplate(m_services));
  return ProcessShellCommand();
}

std::unique_ptr<pelmaris::ui::CSingleDocTemplate> CTarnwickApp::MakeDocTemplate(const CDesignerServices& services) {
  // The first function makes the document, the second its frame. The document maker keeps only a
  // reference to the services, so they must outlive the template; InitInstance passes the
  // application's own member.
  return std::make_unique<pelmaris::ui::CSingleDocTemplate>(
      kDocTemplateId,
      [&services] {
        auto doc = std::make_unique<CTarnwickDoc>();
        doc->UseServices(services);
        doc->RegisterShellCommands();
        return std::unique_ptr<CDocument>(std::move(doc));
      },
      [](CDocument& doc) -> pelmaris::ui::CFrameWndEx* { return new CMainFrame(static_cast<CTarnwickDoc&>(doc)); });
}

int CTarnwickApp::ExitInstance() {
  if (m_hEnv != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, m_hEnv);
  // Cleared after the release, so a second call frees nothing.
  m_hEnv = SQL_NULL_HENV;
  return 0;
}

bool CTarnwickApp::ProcessShellCommand() {
  // Said plainly, where opening a file of another name would say it is missing.
  if (!m_cmdInfo.m_strFileNameProblem.IsEmpty()) {
    AfxMessageBox(m_cmdInfo.m_strFileNameProblem, MB_OK | MB_ICONERROR);
    return false;
  }
  // An empty path asks the template for a new project.
  if (m_cmdInfo.m_strFileName.IsEmpty()) return GetDocTemplate()->OpenDocumentFile(CString()) != nullptr;
  return OpenDocumentFile(m_cmdInfo.m_strFileName) != nullptr;
}

void CTarnwickApp::OnAppAbout() {
  CAboutDlg about;
  RunModal(about);
}

void CTarnwickApp::OnFileOpen() {
  const std::optional<wxString> path = GetUiServices().ChooseFile(
      {true, "Open", "Pelmaris Writer projects (*.cubproj;*.olap)|*.cubproj;*.olap|All files (*.*)|*.*", {}, {}},
      GetMainFrame());
  // A cancelled dialog gives no path, and the open project stays as it is.
  if (path) OpenDocumentFile(CString(path->utf8_string().c_str()));
}

// The address is the installation's choice; without one, the help page shipped with the programs.
void CTarnwickApp::OnTechnicalSupport() {
  const CString address = pelmaris::core::GetProfileString(u"Settings", u"SupportAddress");
  pelmaris::ui::OpenHelpPage(address);
}

int RunWindowedDesigner(int argc, char** argv, const CMyCommandLineInfo& info) {
  return pelmaris::ui::CWinAppEx::Run(argc, argv, new CTarnwickApp(info));
}
