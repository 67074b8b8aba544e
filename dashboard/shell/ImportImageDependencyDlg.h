#pragma once
// "Import New Dependency" for a picture or other binary file: its name in the dashboard, the
// file to take it from, and a preview page in a private temporary folder.
#include <functional>

#include "platform/core/dialog_logic.h"

class CImportImageDependencyDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 412;
  static constexpr int IDC_NAME = 1007;
  static constexpr int IDC_SOURCE = 1015;
  static constexpr int IDC_BROWSE = 1016;
  static constexpr int IDC_PREVIEW = 1010;

  // Makes <local data>/Pelmaris/Temp/<guid> (0700); without it the dialog shows no preview.
  CImportImageDependencyDlg();
  // Deletes the temporary folder with everything in it.
  ~CImportImageDependencyDlg() override;

  bool OnInitDialog() override;
  // Copies the source into the temporary folder under the name and shows its preview page.
  void Preview();
  // "Browse..." chose a file: it becomes the source and the preview is rebuilt.
  void OnBrowsed(const CString& path);
  // "Import": a plain name and an existing source file, else a message and the dialog stays.
  bool OnOK() override;

  const CString& GetTempFolder() const { return m_strTempFolder; }

  CString m_strName;
  CString m_strSource;
  // The preview control's Navigate (set by the window).
  std::function<void(const CString& path)> m_fnNavigate;

 private:
  CString m_strTempFolder;
};
