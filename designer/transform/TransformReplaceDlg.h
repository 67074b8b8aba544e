/*
 * Carries the find text, the replacement and the match-case value between a replace step and its
 * dialog. The caller stores into the step only after OK; for a new step nothing is loaded, so the
 * dialog starts from the defaults below. Neither direction checks the values.
 */
#pragma once
// The values of a replace step: every occurrence of a text by another.
#include "designer/model/TransformationGroupReplace.h"
#include "platform/core/dialog_logic.h"

class CTransformReplaceDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 284;
  static constexpr int IDC_MATCH_CASE = 1238;
  static constexpr int IDC_FIND = 1165;
  static constexpr int IDC_REPLACEMENT = 1231;

  CTransformReplaceDlg() : CDialogLogic(IDD) {}

  void LoadFromStep(const CTransformationGroupReplace& step) {
    m_strFind = step.m_strFind;
    m_strReplacement = step.m_strReplacement;
    m_nMatchCase = step.m_nMatchCase;
  }
  void StoreToStep(CTransformationGroupReplace& step) const {
    step.m_strFind = m_strFind;
    step.m_strReplacement = m_strReplacement;
    step.m_nMatchCase = m_nMatchCase;
  }

  int m_nMatchCase = 0;
  CString m_strFind;
  CString m_strReplacement;
};
