#pragma once
// The application object of a windowed program: the only place the toolkit starts. It
// installs the windowed UI services and message loop, keeps the recent-file list and the
// document template, and is the last target of the command chain.
#include <memory>

#include <wx/app.h>

#include "platform/core/cmd_target.h"
#include "platform/core/document.h"
#include "platform/core/recent_file_list.h"
#include "platform/ui/single_doc_template.h"
#include "platform/ui/windowed_ui_services.h"
#include "platform/ui/wx_message_loop.h"

namespace pelmaris::ui {

class CFrameWndEx;

class CWinAppEx : public wxApp, public CCmdTarget, public core::DocumentHost {
 public:
  CWinAppEx();
  ~CWinAppEx() override;

  // Starts the toolkit and runs the program; the process exit code. Takes ownership of app.
  // Without a display: one line on stderr and 1, before the toolkit is touched.
  static int Run(int argc, char** argv, CWinAppEx* app);
  // The running application, or null (tests without one, unattended runs).
  static CWinAppEx* Get();

  // The program's start; false ends it.
  virtual bool InitInstance() = 0;
  virtual int ExitInstance() { return 0; }

  // The recent-file list ("Recent File List", "File1" ...) with max_entries entries.
  void LoadStdProfileSettings(int max_entries = 4);
  CRecentFileList* GetRecentFileList() const { return recent_files_.get(); }

  void AddDocTemplate(std::unique_ptr<CSingleDocTemplate> doc_template);
  CSingleDocTemplate* GetDocTemplate() const { return doc_template_.get(); }
  // Opens the file in the template; a recent entry for a file that fails to open is removed.
  // By value: the recent-file list moves its entries while the file opens.
  CDocument* OpenDocumentFile(CString path);
  CFrameWndEx* GetMainFrame() const;

  WindowedUiServices& GetUiServices() { return ui_services_; }
  // Filter of the save and open dialogs ("Cube projects (*.cubproj)|*.cubproj").
  void SetDocumentFilter(const wxString& filter) { document_filter_ = filter; }
  const wxString& GetDocumentFilter() const { return document_filter_; }

  // Document host.
  std::optional<CString> PromptSaveFileName(CDocument& document, const CString& proposed_title) override;
  void AddToRecentFileList(const CString& path) override;

  void OnFileNew();
  void OnOpenRecentFile(UINT id);
  void OnAppExit();

  // wx application hooks.
  bool OnInit() override;
  int OnExit() override;
  bool OnExceptionInMainLoop() override;
  void OnUnhandledException() override;

  // Installs the services and the loop without running InitInstance (test harnesses).
  void InstallServices();

 private:
  void RemoveRecentEntry(const CString& path);

  WindowedUiServices ui_services_;
  WxMessageLoop message_loop_;
  std::unique_ptr<CRecentFileList> recent_files_;
  std::unique_ptr<CSingleDocTemplate> doc_template_;
  wxString document_filter_;
};

}  // namespace pelmaris::ui
