/*
 * Maps a missing linked table to one of the available tables. OnInitDialog builds the rows and
 * preselects SuggestRow's guess, which tries the known prefix pair first and common name endings
 * second. OnOK stores the chosen key and may learn a new prefix pair, which a later suggestion can
 * use if the caller carries it over.
 */
#include "designer/sources/RefreshTableDlg.h"

#include "designer/sources/SourcesIds.h"

namespace {

// Shorter common endings are coincidence (a point and a letter, say).
constexpr int kShortestLearnedEnding = 3;

int FindRowByText(const std::vector<CTableListRow>& rows, const CString& text) {
  for (size_t row_idx = 0; row_idx < rows.size(); ++row_idx) {
    if (rows[row_idx].text == text) return static_cast<int>(row_idx);
  }
  return -1;
}

}  // namespace

CRefreshTableDlg::CRefreshTableDlg(const CMapStringToString* tables, bool allow_remove)
    : CDialogLogic(IDD_REFRESH_TABLE), m_bAllowRemove(allow_remove), m_pMapTables(tables) {}

bool CRefreshTableDlg::OnInitDialog() {
  ShowControl(IDC_REMOVE, m_bAllowRemove);
  ShowControl(IDC_REMOVE_HINT, m_bAllowRemove);
  m_rows = BuildTableListRows(*m_pMapTables);
  m_nSelectedRow = SuggestRow();
  return true;
}

int CRefreshTableDlg::SuggestRow() const {
  if (!m_strOldPrefix.IsEmpty() && !m_strNewPrefix.IsEmpty()) {
    CString candidate = m_strOriginalName;
    if (candidate.Left(m_strOldPrefix.GetLength()) == m_strOldPrefix) {
      candidate = m_strNewPrefix + candidate.Mid(m_strOldPrefix.GetLength());
    }
    if (const int row = FindRowByText(m_rows, candidate); row >= 0) return row;
  }
  int best = -1;
  int suggested = -1;
  for (size_t row_idx = 0; row_idx < m_rows.size(); ++row_idx) {
    const int ending = CommonEndingLength(m_rows[row_idx].text, m_strOriginalName);
    // A tie withdraws the suggestion but keeps best, so only a longer ending can bring one back:
    // endings 5, 5, 3 suggest nothing, while 5, 5, 7 suggest the third row.
    if (ending == best) suggested = -1;
    if (ending > best) {
      best = ending;
      suggested = static_cast<int>(row_idx);
    }
  }
  return suggested;
}

bool CRefreshTableDlg::OnOK() {
  if (m_nSelectedRow < 0 || m_nSelectedRow >= static_cast<int>(m_rows.size())) {
    AfxMessageBox(u"Please select a new table name.", MB_OK);
    return false;
  }
  const CTableListRow& row = m_rows[m_nSelectedRow];
  m_strSelectedTable = row.key;
  const int ending = CommonEndingLength(row.text, m_strOriginalName);
  // With "new.Orders" chosen for "old.Orders" the common ending is 7 characters, so the pair
  // becomes "new" and "old". A shorter ending than the limit leaves the earlier pair in place.
  if (ending >= kShortestLearnedEnding) {
    m_strNewPrefix = row.text.Left(row.text.GetLength() - ending);
    m_strOldPrefix = m_strOriginalName.Left(m_strOriginalName.GetLength() - ending);
  }
  return true;
}

void CRefreshTableDlg::OnRemove() {
  if (AfxMessageBox(u"Are you sure you want to remove this table?", MB_YESNO) != IDYES) return;
  // Removal also ends with IDOK and leaves m_strSelectedTable unset by this path, so the caller
  // has to look at m_bRemove first.
  m_bRemove = true;
  EndDialog(IDOK);
}

void CRefreshTableDlg::OnDblclkTableList() {
  if (m_nSelectedRow >= 0 && OnOK()) EndDialog(IDOK);
}
