#pragma once
// Start, end and step of the evenly stepped ranges a new ranges step proposes.
#include "platform/core/dialog_logic.h"

class CInitRangesDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 298;
  static constexpr int IDC_START = 1165;
  static constexpr int IDC_END = 1167;
  static constexpr int IDC_STEP = 1166;

  CInitRangesDlg() : CDialogLogic(IDD) {}

  CString m_strStart;
  CString m_strEnd;
  CString m_strStep;
};
