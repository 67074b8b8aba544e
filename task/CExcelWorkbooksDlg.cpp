#include "task/CExcelWorkbooksDlg.h"

#include "platform/core/profile.h"
#include "task/CSplitArrayPipe.h"
#include "task/CTaskServices.h"

namespace {

constexpr char16_t kSection[] = u"Settings";
constexpr char16_t kFolderEntry[] = u"WorkbooksDefaultDirectory";

}  // namespace

bool CExcelWorkbooksDlg::OnInitDialog() {
  CSplitArrayPipe paths(m_strWorkbooks);
  m_rows.RemoveAll();
  for (const CString& path : paths) m_rows.Add(path);
  m_selected.clear();
  UpdateControls();
  return true;
}

bool CExcelWorkbooksDlg::OnOK() {
  m_strWorkbooks.Empty();
  for (int row_idx = 0; row_idx < m_rows.GetSize(); ++row_idx) {
    if (row_idx > 0) m_strWorkbooks += u'|';
    m_strWorkbooks += m_rows[row_idx];
  }
  return true;
}

void CExcelWorkbooksDlg::OnAdd() {
  FileChoice choice = OpenChoice(kWorkbookFilter, true);
  choice.initial = pelmaris::core::GetProfileString(kSection, kFolderEntry);
  const std::vector<CString> chosen = m_services.chooseFiles(choice);
  if (chosen.empty()) return;
  const CString& first = chosen.front();
  pelmaris::core::WriteProfileString(kSection, kFolderEntry, first.Left(first.ReverseFind(u'/') + 1));
  for (int file_idx = 0; file_idx < static_cast<int>(chosen.size()); ++file_idx) {
    m_rows.InsertAt(file_idx, chosen[static_cast<std::size_t>(file_idx)]);
  }
  m_selected.clear();
  UpdateControls();
}

void CExcelWorkbooksDlg::OnRemove() {
  for (auto row = m_selected.rbegin(); row != m_selected.rend(); ++row) {
    if (*row >= 0 && *row < m_rows.GetSize()) m_rows.RemoveAt(*row);
  }
  m_selected.clear();
  UpdateControls();
}

void CExcelWorkbooksDlg::UpdateControls() { EnableControl(IDC_REMOVE, !m_selected.empty()); }
