#include "platform/ui/win_app_ex.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include <wx/filename.h>
#include <wx/init.h>

#include "platform/core/exceptions.h"
#include "platform/core/text_codec.h"
#include "platform/core/whole_path.h"
#include "platform/ui/assert_log.h"
#include "platform/ui/frame_wnd_ex.h"
#include "platform/ui/guarded_call.h"
#include "platform/ui/wx_text.h"

namespace pelmaris::ui {
namespace {

constexpr UINT kRecentFileSlots = 16;  // MFC reserves 16 recent-file commands

// The extension of the filter's first pattern ("cub" of "... (*.cub)|*.cub"): a name saved
// without one gets it, so that the Open dialog's filter shows the file.
wxString FilterExtension(const wxString& filter) {
  const wxString pattern = filter.AfterFirst('|').BeforeFirst('|').BeforeFirst(';');
  if (!pattern.StartsWith("*.")) return {};
  const wxString extension = pattern.Mid(2);
  return extension.find_first_of("*?") == wxString::npos ? extension : wxString();
}

}  // namespace

CWinAppEx::CWinAppEx() {
  ON_COMMAND(ID_FILE_NEW, [this] { OnFileNew(); });
  ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE1 + kRecentFileSlots - 1, [this](UINT id) { OnOpenRecentFile(id); });
  ON_COMMAND(ID_APP_EXIT, [this] { OnAppExit(); });
}

CWinAppEx::~CWinAppEx() {
  if (core::UiServices* current = &core::UiServices::Current(); current == &ui_services_) core::UiServices::SetCurrent(nullptr);
  if (&core::MessageLoop::Current() == &message_loop_) core::MessageLoop::SetCurrent(nullptr);
  if (core::DocumentHost::Current() == this) core::DocumentHost::SetCurrent(nullptr);
}

int CWinAppEx::Run(int argc, char** argv, CWinAppEx* app) {
  std::unique_ptr<CWinAppEx> owned(app);
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!display || !*display) && (!wayland || !*wayland)) {
    std::fprintf(stderr, "%s: no display to open a window on (DISPLAY is not set).\n", argc > 0 ? argv[0] : "program");
    return 1;
  }
  wxApp::SetInstance(owned.release());  // wx deletes the application object
  // The program reads its own arguments and says itself why one that is not UTF-8 cannot be
  // used; the toolkit would first show a warning of its own about it.
  std::vector<char*> text_arguments;
  for (int index = 0; index < argc; ++index) {
    if (index == 0 || core::IsValidUtf8(argv[index])) text_arguments.push_back(argv[index]);
  }
  int text_count = static_cast<int>(text_arguments.size());
  text_arguments.push_back(nullptr);
  const int code = wxEntry(text_count, text_arguments.data());
  return code < 0 ? 1 : code;
}

CWinAppEx* CWinAppEx::Get() { return dynamic_cast<CWinAppEx*>(wxTheApp); }

void CWinAppEx::InstallServices() {
  InstallAssertLogger();
  // Our pages are tables and pictures. Composited on a display without a compositing GPU (a
  // plain X server, a remote or virtual desktop), the web panes kept stale rectangles where a
  // dialog had been. Set before the first pane starts the web engine; a user's own setting stays.
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  // Update-UI events go only to windows that ask for them (menus and ribbon button bars), so
  // ordinary controls keep the state their owners give them.
  wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
  core::UiServices::SetCurrent(&ui_services_);
  core::MessageLoop::SetCurrent(&message_loop_);
  core::DocumentHost::SetCurrent(this);
}

bool CWinAppEx::OnInit() {
  InstallServices();
  bool started = false;
  RunGuarded([&] { started = InitInstance(); }, "The program could not start.");
  return started;
}

int CWinAppEx::OnExit() {
  int code = 0;
  RunGuarded([&] { code = ExitInstance(); });
  doc_template_.reset();
  return code;
}

bool CWinAppEx::OnExceptionInMainLoop() {
  // Handlers run inside RunGuarded; whatever still arrives here is reported and survived.
  try {
    throw;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "unhandled exception: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "unhandled exception\n");
  }
  return true;
}

void CWinAppEx::OnUnhandledException() { OnExceptionInMainLoop(); }

void CWinAppEx::LoadStdProfileSettings(int max_entries) {
  recent_files_ = std::make_unique<CRecentFileList>(0, u"Recent File List", u"File%d", max_entries);
  recent_files_->ReadList();
}

void CWinAppEx::AddDocTemplate(std::unique_ptr<CSingleDocTemplate> doc_template) {
  doc_template_ = std::move(doc_template);
}

CFrameWndEx* CWinAppEx::GetMainFrame() const { return doc_template_ ? doc_template_->GetFrame() : nullptr; }

CDocument* CWinAppEx::OpenDocumentFile(CString path) {
  if (!doc_template_) return nullptr;
  switch (doc_template_->Open(path)) {
    case CSingleDocTemplate::OpenResult::kOpened:
      return doc_template_->GetDocument();
    case CSingleDocTemplate::OpenResult::kFailed:
      RemoveRecentEntry(path);  // gone or unreadable
      return nullptr;
    case CSingleDocTemplate::OpenResult::kKept:
      break;
  }
  return nullptr;
}

void CWinAppEx::RemoveRecentEntry(const CString& path) {
  if (!recent_files_) return;
  const CString whole = core::WholePath(path);
  for (int index = 0; index < recent_files_->GetSize(); ++index) {
    if ((*recent_files_)[index] == whole) {
      recent_files_->Remove(index);
      recent_files_->WriteList();
      return;
    }
  }
}

void CWinAppEx::AddToRecentFileList(const CString& path) {
  if (!recent_files_) return;
  recent_files_->Add(path);
  recent_files_->WriteList();
}

std::optional<CString> CWinAppEx::PromptSaveFileName(CDocument&, const CString& proposed_title) {
  WindowedUiServices::FileRequest request{false, "Save As", document_filter_, ToWx(proposed_title), FilterExtension(document_filter_)};
  const std::optional<wxString> path = ui_services_.ChooseFile(request, GetMainFrame());
  if (!path) return std::nullopt;
  return ToCString(*path);
}

void CWinAppEx::OnFileNew() {
  if (doc_template_) doc_template_->OpenDocumentFile(CString());
}

void CWinAppEx::OnOpenRecentFile(UINT id) {
  if (!recent_files_) return;
  const int index = static_cast<int>(id - ID_FILE_MRU_FILE1);
  if (index >= recent_files_->GetSize() || (*recent_files_)[index].IsEmpty()) return;
  OpenDocumentFile((*recent_files_)[index]);
}

void CWinAppEx::OnAppExit() {
  if (CFrameWndEx* frame = GetMainFrame()) frame->Close();
}

}  // namespace pelmaris::ui
