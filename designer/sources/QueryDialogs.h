#pragma once
// The small dialogs of queries and columns: a query's name, which columns show, and the
// generated SQL text.
#include <vector>

#include "platform/core/collections.h"
#include "platform/core/dialog_logic.h"

class CNewQueryDlg : public CDialogLogic {
 public:
  CNewQueryDlg();
  bool OnInitDialog() override;
  // Refuses an empty name and one another query has (ignoring case); the name is kept trimmed.
  bool OnOK() override;

  CString m_strTitle;
  CStringArray m_arrNames;
  CString m_strName;
  CString m_strDescription;
};

class CShowHideColumnsDlg : public CDialogLogic {
 public:
  CShowHideColumnsDlg();
  // Ticks every column that is not hidden.
  bool OnInitDialog() override;
  void OnCheckAll();
  void OnUncheckAll();
  // The unticked columns become the hidden ones.
  bool OnOK() override;

  CStringArray m_arrColumns;
  CMapStringToString m_mapHidden;
  std::vector<bool> m_arrChecked;  // one per column; the window moves the ticks in and out
};

class CSQLQueryDlg : public CDialogLogic {
 public:
  CSQLQueryDlg();
  CString m_strSql;
};
