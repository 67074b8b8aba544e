/*
 * Carries a decimal symbol from a step into the dialog and back unchanged; no check is made here,
 * so an empty symbol goes back to the step as well.
 */
#pragma once
// The decimal symbol of a convert-to-number step.
#include "designer/model/TransformationGroupConvertToNumber.h"
#include "platform/core/dialog_logic.h"

class CConvertToNumberDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 295;
  static constexpr int IDC_DECIMAL_SYMBOL = 1244;

  CConvertToNumberDlg() : CDialogLogic(IDD) {}

  void LoadFromStep(const CTransformationGroupConvertToNumber& step) { m_strDecimalSymbol = step.m_strDecimalSymbol; }
  void StoreToStep(CTransformationGroupConvertToNumber& step) const { step.m_strDecimalSymbol = m_strDecimalSymbol; }

  CString m_strDecimalSymbol;
};
