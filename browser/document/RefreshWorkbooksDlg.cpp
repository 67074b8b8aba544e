#include "browser/document/RefreshWorkbooksDlg.h"

#include <algorithm>

#include "platform/core/profile.h"

bool CRefreshWorkbooksDlg::OnInitDialog() {
  m_Items.clear();
  for (const auto& workbook : m_WorkbookList.m_Workbooks) m_Items.push_back(workbook->m_strPath);
  m_Selected.assign(m_Items.size(), false);
  UpdateButtons();
  return true;
}

void CRefreshWorkbooksDlg::UpdateButtons() {
  EnableControl(IDC_REFRESH_ALL, !m_Items.empty());
  EnableControl(IDC_REMOVE, std::find(m_Selected.begin(), m_Selected.end(), true) != m_Selected.end());
}

void CRefreshWorkbooksDlg::OnAdd() {
  AddPaths(m_services.chooseWorkbooks(pelmaris::core::GetProfileString(u"Settings", u"WorkbooksDefaultDirectory")));
}

void CRefreshWorkbooksDlg::AddPaths(const std::vector<CString>& paths) {
  int insert_at = 0;
  for (std::size_t path_idx = 0; path_idx < paths.size(); ++path_idx) {
    const CString& path = paths[path_idx];
    if (path_idx == 0) {
      const CString folder = path.Left(path.ReverseFind(u'/') + 1);
      pelmaris::core::WriteProfileString(u"Settings", u"WorkbooksDefaultDirectory", folder);
    }
    if (m_WorkbookList.Add(path, WorkbookAddedTime()) < 0) continue;
    m_Items.insert(m_Items.begin() + insert_at, path);
    m_Selected.insert(m_Selected.begin() + insert_at, false);
    ++insert_at;
  }
  UpdateButtons();
}

void CRefreshWorkbooksDlg::SetSelected(int item, bool selected) {
  if (item < 0 || item >= static_cast<int>(m_Selected.size())) return;
  m_Selected[static_cast<std::size_t>(item)] = selected;
  UpdateButtons();
}

void CRefreshWorkbooksDlg::OnRemove() {
  for (auto selected = std::find(m_Selected.begin(), m_Selected.end(), true); selected != m_Selected.end();
       selected = std::find(m_Selected.begin(), m_Selected.end(), true)) {
    const auto item = selected - m_Selected.begin();
    m_WorkbookList.Remove(m_Items[static_cast<std::size_t>(item)]);
    m_Items.erase(m_Items.begin() + item);
    m_Selected.erase(selected);
  }
  UpdateButtons();
}
