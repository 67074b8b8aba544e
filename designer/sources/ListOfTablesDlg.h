#pragma once
// "Select the new table": the plain chooser of a table's new source table.
#include <vector>

#include "designer/sources/TableListRows.h"
#include "platform/core/dialog_logic.h"

class CListOfTablesDlg : public CDialogLogic {
 public:
  CListOfTablesDlg();

  // Builds the list; the row of the current source name is selected.
  bool OnInitDialog() override;
  bool OnOK() override;

  CMapStringToString m_mapTables;
  CString m_strOriginalName;
  CString m_strSelectedTable;
  std::vector<CTableListRow> m_rows;
  int m_nSelectedRow = -1;
};

// "Refresh table": a read-only report of change messages.
class CMessagesDlg : public CDialogLogic {
 public:
  CMessagesDlg();
  CString m_strMessages;  // lines joined by CR LF
};
