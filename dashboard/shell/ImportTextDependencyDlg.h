#pragma once
// "Import New Dependency" for a style sheet or script: its name in the dashboard, the file to
// take it from and its text, which the user may edit before importing.
#include "dashboard/shell/TemplateScan.h"

class CImportTextDependencyDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 411;
  static constexpr int IDC_NAME = 1007;
  static constexpr int IDC_SOURCE = 1015;
  static constexpr int IDC_BROWSE = 1016;
  static constexpr int IDC_TEXT = 1017;

  // The folder-reference check on "Import" adds to known_files and asks through runner.
  explicit CImportTextDependencyDlg(CStringArray& known_files, DialogRunner runner = {});

  // Reads the source's text (empty without a source).
  bool OnInitDialog() override;
  void OnBrowsed(const CString& path);
  // "Import": a plain name and a text; references with folder parts may be reduced to bare
  // names in the text first.
  bool OnOK() override;

  CString m_strName;
  CString m_strSource;
  CString m_strText;  // CR LF line ends

 private:
  CStringArray& m_knownFiles;
  DialogRunner m_runner;
};
