/*
 * Edits the source files of a table on a working copy: the entries move from m_files to m_rows at
 * the start, every edit touches m_rows alone, and OK copies the rows back. The caller fills
 * m_files before the dialog runs and reads it only after OK, since a cancel leaves it empty.
 */
#include "designer/textfiles/FileListDlg.h"

#include <algorithm>

#include "designer/model/DesignerServices.h"
#include "designer/sources/LinkSection.h"
#include "designer/textfiles/TextFileChooser.h"
#include "designer/textfiles/TextFileNames.h"
#include "platform/core/profile.h"
#include "platform/core/ui_services.h"

CFileListDlg::CFileListDlg(const CDesignerServices& services) : CDialogLogic(IDD_FILE_LIST), m_services(services) {
  m_strCaption = u"File list";
}

bool CFileListDlg::OnInitDialog() {
  m_rows.assign(m_files.begin(), m_files.end());
  m_files.RemoveAll();
  // Its command has no handler.
  EnableControl(IDC_MODIFY_BUTTON, false);
  OnSelectionChanged(0);
  return true;
}

bool CFileListDlg::OnOK() {
  if (m_rows.empty()) {
    AfxMessageBox(u"A table must link to at least one file.", MB_OK);
    return false;
  }
  m_files.RemoveAll();
  for (const CString& row : m_rows) m_files.Add(row);
  return true;
}

bool CFileListDlg::OnCancel() {
  m_files.RemoveAll();
  return true;
}

void CFileListDlg::OnAdd() {
  TextFileChoice choice;
  choice.start_folder = pelmaris::core::GetProfileString(kLinkSection, kTextFilesDefaultDirectory);
  choice.must_exist = false;
  if (const auto paths = m_services.chooseTextFiles(choice)) AddPaths(*paths);
}

void CFileListDlg::AddPaths(const CStringArray& paths) {
  for (const CString& path : paths) {
    if (!AcceptTextFileName(path)) continue;
    const bool present = std::any_of(m_rows.begin(), m_rows.end(),
                                     [&](const CString& row) { return row.CompareNoCase(path) == 0; });
    // The test runs against m_rows as it grows, so a path that occurs twice in one call is added
    // once.
    if (!present) m_rows.push_back(path);
  }
}

void CFileListDlg::DeleteRows(std::vector<int> rows) {
  // Going from the highest row down keeps the remaining indexes valid. Duplicates must go first:
  // for 1, 1 a second erase would take the row that had just moved up to 1.
  std::sort(rows.begin(), rows.end(), std::greater<>());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (int row : rows) {
    if (row >= 0 && row < static_cast<int>(m_rows.size())) m_rows.erase(m_rows.begin() + row);
  }
}

bool CFileListDlg::OnEndLabelEdit(int row, const CString& text) {
  for (int other = 0; other < static_cast<int>(m_rows.size()); ++other) {
    // The edited row is not compared with itself, so changing only the case of its name is
    // accepted.
    if (other != row && m_rows[other].CompareNoCase(text) == 0) {
      AfxMessageBox(u"This file already exists. Please use a different name", MB_OK);
      return false;
    }
  }
  if (row >= 0 && row < static_cast<int>(m_rows.size())) m_rows[row] = text;
  return true;
}
