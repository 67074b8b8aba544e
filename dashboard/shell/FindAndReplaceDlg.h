#pragma once
// "Find And Replace": which references with folder parts to reduce to their bare file names.
#include <vector>

#include "platform/core/collections.h"
#include "platform/core/dialog_logic.h"

class CFindAndReplaceDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 414;
  static constexpr int IDC_LIST = 1019;

  CFindAndReplaceDlg() : CDialogLogic(IDD) {}

  // A row, ticked; duplicates ignoring case are added once.
  void AddSearchString(const CString& search);
  // "Replace": keeps, in order, the search strings whose rows are ticked.
  bool OnOK() override;

  CStringArray m_arrSearch;    // in and out
  std::vector<bool> m_arrChecked;  // one per row, every row ticked at start
};
