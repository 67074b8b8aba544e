#pragma once
// The body of a custom step: statements that read and change the variable a.
#include "designer/model/TransformationGroupCustom.h"
#include "platform/core/dialog_logic.h"

class CCustomTransformationDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 300;
  static constexpr int IDC_CODE = 1252;

  CCustomTransformationDlg() : CDialogLogic(IDD) {}

  void LoadFromStep(const CTransformationGroupCustom& step) { m_strCode = step.m_strCode; }
  void StoreToStep(CTransformationGroupCustom& step) const { step.m_strCode = m_strCode; }

  CString m_strCode;  // lines end in CR LF
};
