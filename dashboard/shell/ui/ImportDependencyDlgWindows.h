#pragma once
// The windows of the two "Import New Dependency" dialogs: name, source with "Browse...", and a
// preview (a web page for pictures, the editable text for style sheets and scripts).
#include "dashboard/shell/ImportImageDependencyDlg.h"
#include "dashboard/shell/ImportTextDependencyDlg.h"
#include "platform/ui/dialog_window.h"

namespace pelmaris::ui {
class CExplorer1;
}
class wxTextCtrl;

// What both share: the name and source rows, "Browse..." and the Import/Skip buttons.
class CImportDependencyDlgWindow : public pelmaris::ui::DialogWindow {
 protected:
  CImportDependencyDlgWindow(wxWindow* parent, CDialogLogic& logic, CString& name, CString& source);
  // Lays out the rows around the preview control.
  void Build(wxWindow* preview);
  void TransferIn() override;
  void TransferOut() override;
  // After "Browse..." chose a file.
  virtual void OnBrowsed(const CString& path) = 0;

 private:
  void OnBrowse();

  CString& m_name;
  CString& m_source;
};

class CImportImageDependencyDlgWindow : public CImportDependencyDlgWindow {
 public:
  CImportImageDependencyDlgWindow(wxWindow* parent, CImportImageDependencyDlg& logic);
  ~CImportImageDependencyDlgWindow() override;

 protected:
  void OnBrowsed(const CString& path) override;

 private:
  CImportImageDependencyDlg& m_logic;
  pelmaris::ui::CExplorer1* m_preview;
};

class CImportTextDependencyDlgWindow : public CImportDependencyDlgWindow {
 public:
  CImportTextDependencyDlgWindow(wxWindow* parent, CImportTextDependencyDlg& logic);

 protected:
  void TransferIn() override;
  void TransferOut() override;
  void RefreshFromLogic() override { TransferIn(); }
  void OnBrowsed(const CString& path) override;

 private:
  CImportTextDependencyDlg& m_logic;
  wxTextCtrl* m_text;
};
