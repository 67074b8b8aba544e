/*
 * Keeps the search strings and their ticks in two lists matched by row. OnOK reduces both to the
 * ticked rows, so they stay equally long.
 */
#include "dashboard/shell/FindAndReplaceDlg.h"

void CFindAndReplaceDlg::AddSearchString(const CString& search) {
  for (const CString& known : m_arrSearch) {
    if (known.CompareNoCase(search) == 0) return;
  }
  m_arrSearch.Add(search);
  m_arrChecked.push_back(true);
}

bool CFindAndReplaceDlg::OnOK() {
  CStringArray kept;
  for (int row = 0; row < m_arrSearch.GetSize(); ++row) {
    // A row without a tick entry counts as unticked and is dropped.
    if (row < static_cast<int>(m_arrChecked.size()) && m_arrChecked[static_cast<std::size_t>(row)]) kept.Add(m_arrSearch[row]);
  }
  m_arrSearch = kept;
  m_arrChecked.assign(static_cast<std::size_t>(kept.GetSize()), true);
  return true;
}
