/*
 * Fills the chooser from the connection's schema: the rowset goes into the map, the map into rows,
 * and the map's values are then emptied to carry the ticks. The connection must be set and open
 * before the list is filled, and it stays open after OK for the caller's use.
 */
#include "designer/sources/TableODBCDlg.h"

#include "designer/sources/SchemaRows.h"
#include "designer/sources/SourcesIds.h"
#include "platform/core/exceptions.h"
#include "platform/data/ado_types.h"

CTableODBCDlg::CTableODBCDlg() : CDialogLogic(IDD_TABLES_ODBC) {}

CTableODBCDlg::~CTableODBCDlg() {
  if (m_pConnection && m_pConnection->State() != 0) m_pConnection->Close();
}

bool CTableODBCDlg::OnInitDialog() {
  FillTableList();
  return true;
}

bool CTableODBCDlg::OnOK() {
  MarkCheckedTables(m_rows, m_mapTables);
  ClearTableList();
  return true;
}

bool CTableODBCDlg::OnCancel() {
  ClearTableList();
  return true;
}

void CTableODBCDlg::OnShowOnlyTables() { FillTableList(); }

void CTableODBCDlg::ClearTableList() { m_rows.clear(); }

void CTableODBCDlg::FillTableList() {
  CWaitCursor wait;
  ClearTableList();
  m_mapTables.RemoveAll();
  const pelmaris::core::Variant any;
  // The fourth restriction is the table type; an empty variant leaves it unrestricted.
  const pelmaris::core::Variant type = m_bShowOnlyTables ? pelmaris::core::Variant(CString(u"TABLE")) : any;
  try {
    auto rowset = m_pConnection->OpenSchema(pelmaris::data::adSchemaTables, {any, any, any, type});
    AddTableRows(*rowset, m_mapTables);
    rowset->Close();
  } catch (const _com_error& error) {
    // Entries read before the failure are dropped, so the map matches the empty list.
    m_mapTables.RemoveAll();
    AfxMessageBox(error.Description(), MB_OK);
    return;
  }
  m_rows = BuildTableListRows(m_mapTables);
  ClearChoices(m_mapTables);
}
