/*
 * Starts the windowed dashboard program and carries out its New, Open and About commands.
 * RunWindowedDashboard sets the names and hands a CDashboardApp to the framework; InitInstance
 * then registers the dialog windows, adds the document template and opens the first dashboard. The
 * commands themselves are free functions that reach the running application through
 * CWinAppEx::Get(), and the handlers of the class forward to them. The clipboard flag travels from
 * the command line into the shared application state, where NewDashboard uses it up.
 */
#include "dashboard/shell/ui/DashboardApp.h"

#include <wx/image.h>
#include <wx/propgrid/propgrid.h>

#include <thread>

#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/editor/ui/EditorDialogWindows.h"
#include "dashboard/engine/SharedHelpers.h"
#include "dashboard/shell/AboutDlg.h"
#include "dashboard/shell/DashboardAppState.h"
#include "dashboard/shell/DocumentCommands.h"
#include "dashboard/shell/RegisterShellFileTypes.h"
#include "dashboard/shell/ui/AboutDlgWindow.h"
#include "dashboard/shell/ui/ColorPaletteDlgWindow.h"
#include "dashboard/shell/ui/DashboardDialogWindows.h"
#include "dashboard/shell/ui/DesignerDialogWindows.h"
#include "dashboard/shell/ui/MainFrame.h"
#include "dashboard/shell/ui/WindowedDashboardServices.h"
#include "dashboard_resources_resources.h"
#include "platform/core/profile.h"
#include "platform/ui/res_scheme.h"
#include "platform/ui/wx_text.h"

namespace {

constexpr const char16_t* kAppName = u"Pelmaris Dashboard";
constexpr int kRecentDashboards = 8;
constexpr const char* kDashboardFilter = "Pelmaris Dashboard Files (*.dashboard)|*.dashboard";

}  // namespace

void InstallDashboardWindows() {
  RegisterDashboardDialogWindows();
  RegisterDesignerDialogWindows();
  RegisterEditorDialogWindows();
  RegisterColorPaletteWindow();
  RegisterAboutWindow();
  pelmaris::ui::RegisterResourceProgram("dashboard", dashboard_resources::FindIgnoringCase);
  wxPropertyGrid::RegisterAdditionalEditors();
  // wxImage owns the handler after AddHandler; asking first keeps a second PNG handler out of its
  // list when one is already there.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  // Save As offers this filter and gives a name typed without an extension its extension.
  pelmaris::ui::CWinAppEx::Get()->SetDocumentFilter(kDashboardFilter);
}

CDashboardApp::CDashboardApp(CMyCommandLineInfo info) : m_cmdInfo(std::move(info)) {
  FillWindowedDashboardServices(m_services);
  ON_COMMAND(ID_APP_ABOUT, &CDashboardApp::OnAppAbout);
  ON_COMMAND(ID_FILE_OPEN, &CDashboardApp::OnFileOpen);
}

std::unique_ptr<pelmaris::ui::CSingleDocTemplate> CDashboardApp::MakeDocTemplate(const CDashboardServices& services) {
  return std::make_unique<pelmaris::ui::CSingleDocTemplate>(
      kDocTemplateId,
      [&services] {
        // The document has its services before the template receives it, so no later step meets a
        // document without them.
        auto document = std::make_unique<CDashboardDoc>();
        document->SetServices(services);
        return std::unique_ptr<CDocument>(std::move(document));
      },
      [](CDocument& doc) -> pelmaris::ui::CFrameWndEx* { return new CMainFrame(static_cast<CDashboardDoc&>(doc)); });
}

bool CDashboardApp::InitInstance() {
  LoadStdProfileSettings(kRecentDashboards);
  InstallDashboardWindows();
  // xdg-mime is a shell script of its own pace: the window does not wait for it.
  std::thread(RegisterShellFileTypes).detach();
  // NewDashboard fetches this template from the application, so it has to be added before
  // ProcessShellCommand runs.
  AddDocTemplate(MakeDocTemplate(m_services));
  // Set before ProcessShellCommand as well, because NewDashboard reads the flag during that call.
  GetDashboardAppState().m_bClipboardStart = m_cmdInfo.m_bClipboard;
  return ProcessShellCommand();
}

bool CDashboardApp::ProcessShellCommand() {
  // A bad argument stops the start: after the message, false goes back through InitInstance.
  // Otherwise a file name on the command line wins over a new dashboard.
  if (!m_cmdInfo.m_strArgumentProblem.IsEmpty()) {
    AfxMessageBox(m_cmdInfo.m_strArgumentProblem, MB_OK | MB_ICONERROR);
    return false;
  }
  if (!m_cmdInfo.m_strFileName.IsEmpty()) return OpenDocumentFile(m_cmdInfo.m_strFileName) != nullptr;
  return NewDashboard() != nullptr;
}

CDashboardDoc* NewDashboard() {
  auto* doc = static_cast<CDashboardDoc*>(pelmaris::ui::CWinAppEx::Get()->GetDocTemplate()->OpenDocumentFile(CString()));
  // The clipboard start pastes into the first new dashboard only.
  if (doc && std::exchange(GetDashboardAppState().m_bClipboardStart, false)) PasteReport(*doc, true);
  return doc;
}

void CDashboardApp::OnAppAbout() { ShowAboutBox(); }

void ShowAboutBox() {
  CAboutDlg about;
  about.m_strVersion = CString(u"Product Version: ") + GetProductVersion();
  RunModal(about);
}

void CDashboardApp::OnFileOpen() { OpenDashboard(); }

void OpenDashboard() {
  auto* app = pelmaris::ui::CWinAppEx::Get();
  const std::optional<wxString> path = app->GetUiServices().ChooseFile(
      {true, "Open", wxString(kDashboardFilter) + "|All Files (*.*)|*.*", {}, {}}, app->GetMainFrame());
  // A cancelled dialog gives an empty optional, and nothing is opened.
  if (path) app->OpenDocumentFile(pelmaris::ui::ToCString(*path));
}

int RunWindowedDashboard(int argc, char** argv, const CMyCommandLineInfo& info) {
  // Both names are in place before the application object is built and Run takes over.
  pelmaris::core::SetProfileName(kAppName);
  pelmaris::core::UiServices::SetApplicationName(kAppName);
  return pelmaris::ui::CWinAppEx::Run(argc, argv, new CDashboardApp(info));
}
