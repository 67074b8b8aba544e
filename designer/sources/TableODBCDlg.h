#pragma once
// "Tables" of an open connection: lists its tables and views (or tables only) and hands the
// ticked source names back in m_mapTables ("1" = chosen).
#include <memory>
#include <vector>

#include "designer/sources/TableListRows.h"
#include "platform/core/dialog_logic.h"
#include "platform/data/connection.h"

class CTableODBCDlg : public CDialogLogic {
 public:
  CTableODBCDlg();
  // Closes the connection it owns.
  ~CTableODBCDlg() override;

  bool OnInitDialog() override;
  bool OnOK() override;
  bool OnCancel() override;
  // Check box 1132 changed (the window stored it in m_bShowOnlyTables): refill, ticks lost.
  void OnShowOnlyTables();

  // Rebuilds the map and the rows from the connection. A failure shows the provider's
  // description and leaves the list empty.
  void FillTableList();
  void ClearTableList();

  CMapStringToString m_mapTables;
  std::unique_ptr<pelmaris::data::Connection> m_pConnection;
  std::vector<CTableListRow> m_rows;
  bool m_bShowOnlyTables = true;
  bool m_bPrefixWithSchemaName = true;
};
