#pragma once
// The decimal symbol of a convert-to-number step.
#include "platform/core/dialog_logic.h"

class CConvertToNumberDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 295;
  static constexpr int IDC_DECIMAL_SYMBOL = 1244;

  CConvertToNumberDlg() : CDialogLogic(IDD) {}

  CString m_strDecimalSymbol;
};
