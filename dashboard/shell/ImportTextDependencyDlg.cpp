/*
 * Loads a text file and, on OK, shortens the folder references that were accepted to bare file
 * names. The result stays in m_strText; the source file is not written.
 */
#include "dashboard/shell/ImportTextDependencyDlg.h"

#include "dashboard/engine/SharedHelpers.h"
#include "platform/core/ui_services.h"

CImportTextDependencyDlg::CImportTextDependencyDlg(CStringArray& known_files, DialogRunner runner)
    : CDialogLogic(IDD), m_knownFiles(known_files), m_runner(std::move(runner)) {}

bool CImportTextDependencyDlg::OnInitDialog() {
  m_strText = m_strSource.IsEmpty() ? CString() : ReadTextFile(m_strSource, CString());
  return true;
}

void CImportTextDependencyDlg::OnBrowsed(const CString& path) {
  m_strSource = path;
  // Reads the new source in the same way as at the start, replacing the earlier text.
  OnInitDialog();
}

bool CImportTextDependencyDlg::OnOK() {
  if (!CheckDependencyName(m_strName)) return false;
  if (m_strText.IsEmpty()) {
    AfxMessageBox(u"This file is empty.", MB_ICONERROR);
    return false;
  }
  const int separator = m_strSource.ReverseFind(u'/');
  // "/d/a.css" has its last slash at 2 and gives "/d"; "/a.css" has it at 0 and gives an empty
  // folder, as does a path without a slash.
  const CString folder = separator > 0 ? m_strSource.Left(separator) : CString();
  const CStringArray accepted = CheckFolderReferences(m_strText, folder, m_knownFiles, m_runner);
  for (const CString& search : accepted) {
    const CString name = FileNamePart(search);
    // "img/logo.png" becomes "logo.png" wherever it occurs. A reference with no file name is
    // skipped, since replacing it with nothing would delete it from the text.
    if (!name.IsEmpty()) m_strText.Replace(search, name);
  }
  return true;
}
