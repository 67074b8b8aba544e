#pragma once
// "Refresh table": a linked table the source no longer has; the user picks its new table
// (helped by a suggestion) or removes it.
#include <vector>

#include "designer/sources/TableListRows.h"
#include "platform/core/dialog_logic.h"

class CRefreshTableDlg : public CDialogLogic {
 public:
  CRefreshTableDlg(const CMapStringToString* tables, bool allow_remove);

  // Builds the list and selects the suggested row.
  bool OnInitDialog() override;
  // Needs a selected row; learns the prefix pair from it.
  bool OnOK() override;
  void OnRemove();
  void OnDblclkTableList();

  // The suggested row: the original name with the old prefix replaced when such a row
  // exists, else the single row with the longest common ending; -1 when none.
  int SuggestRow() const;

  CString m_strOldPrefix;
  CString m_strNewPrefix;
  bool m_bAllowRemove;
  const CMapStringToString* m_pMapTables;
  CString m_strTableName;
  CString m_strOriginalName;
  CString m_strSelectedTable;
  bool m_bRemove = false;
  std::vector<CTableListRow> m_rows;
  int m_nSelectedRow = -1;  // the window keeps it in step with the list's selection
};
