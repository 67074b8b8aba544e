/*
 * Holds the rules of three small dialogs apart from their windows. OnInitDialog derives the shown
 * state from the public members, and OnOK either returns false after a message or leaves the
 * answer in those members.
 */
#include "designer/sources/QueryDialogs.h"

#include "designer/sources/SourcesIds.h"

CNewQueryDlg::CNewQueryDlg()
    : CDialogLogic(IDD_NEW_QUERY),
      m_strDescription(
          u"You should use multiple queries if:\r\n\r\n1. your data is stored into multiple sources (for example, you "
          u"have some data in Oracle and some data in MySQL)\r\n\r\n2. The data is stored in a single database, but "
          u"for some reason, you can't grab all the data in a single SQL query.") {}

bool CNewQueryDlg::OnInitDialog() {
  if (!m_strTitle.IsEmpty()) m_strCaption = m_strTitle;
  return true;
}

bool CNewQueryDlg::OnOK() {
  m_strName.Trim();
  if (m_strName.IsEmpty()) {
    AfxMessageBox(u"Please enter a valid query name.", MB_OK);
    return false;
  }
  // The list is compared as it stands, so a dialog that renames a query must not find the query's
  // own current name in m_arrNames.
  for (const CString& name : m_arrNames) {
    if (name.CompareNoCase(m_strName) != 0) continue;
    AfxMessageBox(u"This name already exists.", MB_OK);
    return false;
  }
  return true;
}

CShowHideColumnsDlg::CShowHideColumnsDlg() : CDialogLogic(IDD_SHOW_HIDE_COLUMNS) {}

bool CShowHideColumnsDlg::OnInitDialog() {
  m_arrChecked.clear();
  for (const CString& column : m_arrColumns) m_arrChecked.push_back(!m_mapHidden.Find(column));
  return true;
}

// assign keeps the size, so m_arrChecked stays parallel to m_arrColumns, which OnOK indexes by the
// same position.
void CShowHideColumnsDlg::OnCheckAll() { m_arrChecked.assign(m_arrChecked.size(), true); }

void CShowHideColumnsDlg::OnUncheckAll() { m_arrChecked.assign(m_arrChecked.size(), false); }

bool CShowHideColumnsDlg::OnOK() {
  // Starting from an empty map drops entries for columns that are no longer in m_arrColumns.
  // OnInitDialog looks only at the keys, not at the text "hidden".
  m_mapHidden.RemoveAll();
  for (int column_idx = 0; column_idx < m_arrColumns.GetSize(); ++column_idx) {
    if (!m_arrChecked[column_idx]) m_mapHidden.SetAt(m_arrColumns[column_idx], u"hidden");
  }
  return true;
}

CSQLQueryDlg::CSQLQueryDlg() : CDialogLogic(IDD_SQL_QUERY) {}
