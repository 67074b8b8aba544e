/*
 * Turns the caller's map into rows when the dialog opens and writes the ticks back on OK.
 */
#include "designer/sources/TableDlg.h"

#include "designer/sources/SourcesIds.h"

CTableDlg::CTableDlg() : CDialogLogic(IDD_TABLES) {}

bool CTableDlg::OnInitDialog() {
  m_rows = BuildTableListRows(m_mapTables);
  ClearChoices(m_mapTables);
  return true;
}

bool CTableDlg::OnOK() {
  MarkCheckedTables(m_rows, m_mapTables);
  return true;
}
