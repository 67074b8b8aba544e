#pragma once
// "Find and Replace on table names": one replacement over the display names or the original
// tables of the current query's tables.
#include <vector>

#include "platform/core/collections.h"
#include "platform/core/dialog_logic.h"

class CFindReplaceTablesDlg : public CDialogLogic {
 public:
  static constexpr int kLookInDisplayName = 0;
  static constexpr int kLookInOriginalTable = 1;

  CFindReplaceTablesDlg();

  bool OnInitDialog() override;
  // "Look in:" changed (the window stored m_nLookIn): the name lists follow.
  void OnSelchangeLookIn();
  // Refills m_arrFindItems and m_arrReplaceItems from the maps and m_nLookIn.
  void FillLists();

  CMapStringToString m_mapTables;
  CStringArray m_arrDisplayNames;
  CStringArray m_arrSourceNames;
  bool m_bConfirm = true;
  int m_nLookIn = kLookInOriginalTable;
  CString m_strReplace;
  CString m_strFind;
  // The items of the two name combos (the window sorts them).
  CStringArray m_arrFindItems;
  CStringArray m_arrReplaceItems;
};

// "Rename table": one new display name, trimmed; refused when empty or when another table of
// the query has it.
class CRenameTableDlg : public CDialogLogic {
 public:
  CRenameTableDlg();
  bool OnOK() override;

  const CStringArray* m_pOtherNames = nullptr;
  CString m_strName;
};
