/*
 * Offers the tables of m_mapTables as rows, starting on the one named by m_strOriginalName, and
 * hands back the key of the chosen row; OnOK keeps the dialog open while none is selected.
 */
#include "designer/sources/ListOfTablesDlg.h"

#include "designer/sources/SourcesIds.h"

CListOfTablesDlg::CListOfTablesDlg() : CDialogLogic(IDD_LIST_OF_TABLES) {}

bool CListOfTablesDlg::OnInitDialog() {
  m_rows = BuildTableListRows(m_mapTables);
  m_nSelectedRow = FindRowByKey(m_rows, m_strOriginalName);
  return true;
}

bool CListOfTablesDlg::OnOK() {
  if (m_nSelectedRow < 0 || m_nSelectedRow >= static_cast<int>(m_rows.size())) {
    AfxMessageBox(u"Please select a new table name.", MB_OK);
    return false;
  }
  m_strSelectedTable = m_rows[m_nSelectedRow].key;
  return true;
}

CMessagesDlg::CMessagesDlg() : CDialogLogic(IDD_MESSAGES) {}
