#include "browser/views/ui/ReaderApp.h"

#include <cstdlib>
#include <ctime>

#include "browser/document/PelmarisReaderApp.h"
#include "browser/views/ui/DialogWindows.h"
#include "browser/views/ui/MainFrame.h"
#include "browser/views/ui/WindowedBrowserServices.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/core/ui_services.h"
#include "platform/core/whole_path.h"
#include "platform/data/script_objects.h"
#include "platform/olap/adomd_registration.h"
#include "platform/script/spreadsheet/spreadsheet_registration.h"
#include "platform/ui/single_doc_template.h"
#include "platform/ui/wx_text.h"

namespace {

constexpr UINT kDocTemplateId = 128;
constexpr int kRecentCubes = 8;

}  // namespace

CReaderApp::CReaderApp(std::vector<CString> arguments, CString argument_problem)
    : m_arguments(std::move(arguments)), m_argumentProblem(std::move(argument_problem)) {
  ON_COMMAND(ID_FILE_OPEN, &CReaderApp::OnFileOpen);
}

bool CReaderApp::InitInstance() {
  const CString app_name = kReaderProfileName;
  pelmaris::data::RegisterScriptObjects();
  pelmaris::olap::RegisterScriptObjects();
  pelmaris::spreadsheet::RegisterClassesRootIfInstalled();
  pelmaris::core::UiServices::SetApplicationName(app_name);
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  pelmaris::core::SetProfileName(app_name);
  LoadStdProfileSettings(kRecentCubes);
  RegisterBrowserDialogWindows();
  FillWindowedBrowserServices(m_services);
  SetDocumentFilter("PelmarisReader Files (*.cub)|*.cub");
  AddDocTemplate(std::make_unique<pelmaris::ui::CSingleDocTemplate>(
      kDocTemplateId,
      [this] { return std::unique_ptr<CDocument>(std::make_unique<CPelmarisReaderDoc>(m_services)); },
      [](CDocument& doc) -> pelmaris::ui::CFrameWndEx* { return new CMainFrame(static_cast<CPelmarisReaderDoc&>(doc)); }));
  // A cube that cannot be opened ends the program after its message.
  if (!m_argumentProblem.IsEmpty()) {
    AfxMessageBox(m_argumentProblem, MB_OK | MB_ICONERROR);
    return false;
  }
  if (m_arguments.empty()) return GetDocTemplate()->OpenDocumentFile(CString()) != nullptr;
  return OpenDocumentFile(m_arguments.front()) != nullptr;
}

void CReaderApp::OnFileOpen() {
  const std::optional<wxString> path =
      GetUiServices().ChooseFile({true, "Open", "PelmarisReader Files (*.cub)|*.cub|All files (*.*)|*.*", {}, {}}, GetMainFrame());
  if (path) OpenDocumentFile(CString(path->utf8_string()));
}

int RunBrowser(int argc, char** argv) {
  std::vector<CString> arguments;
  for (int arg_idx = 1; arg_idx < argc; ++arg_idx) arguments.emplace_back(argv[arg_idx]);
  CString problem = argc > 1 ? pelmaris::core::NonUtf8PathMessage(argv[1]) : CString();
  return pelmaris::ui::CWinAppEx::Run(argc, argv, new CReaderApp(std::move(arguments), std::move(problem)));
}
