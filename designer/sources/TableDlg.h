#pragma once
// "Tables": ticks tables from a list the caller gathered (name -> type in m_mapTables).
#include <vector>

#include "designer/sources/TableListRows.h"
#include "platform/core/dialog_logic.h"

class CTableDlg : public CDialogLogic {
 public:
  CTableDlg();

  // Builds the rows; every map value becomes empty.
  bool OnInitDialog() override;
  // Each ticked row's table gets the value "1".
  bool OnOK() override;

  CMapStringToString m_mapTables;
  std::vector<CTableListRow> m_rows;  // the list; the window moves the ticks in and out
};
