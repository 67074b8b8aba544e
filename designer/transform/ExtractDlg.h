#pragma once
// The values of an extract-or-remove step: by a number of characters (mode 0) or up to a
// delimiter (mode 1).
#include "designer/model/TransformationGroupExtractOrRemove.h"
#include "platform/core/dialog_logic.h"

class CExtractDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 294;
  static constexpr int IDC_COUNT = 1165;
  static constexpr int IDC_DELIMITER = 1231;
  static constexpr int IDC_INCLUDE = 1242;
  static constexpr int IDC_BY_COUNT = 1240;
  static constexpr int IDC_BY_DELIMITER = 1241;
  static constexpr int IDC_MATCH_CASE = 1243;

  CExtractDlg() : CDialogLogic(IDD) {}

  // The step's description is the title; only the values of the step's mode go both ways.
  void LoadFromStep(const CTransformationGroupExtractOrRemove& step);
  void StoreToStep(CTransformationGroupExtractOrRemove& step) const;

  bool OnInitDialog() override;
  // The count edit for mode 0, the delimiter controls for mode 1.
  void EnableModeControls();
  // The count must be an integer from 0 to 2^31-1 in either mode.
  bool OnOK() override;

  // The count as text: the window's edit, read into m_nCount at OK.
  CString CountText() const;

  CString m_strTitle;
  int m_nCount = 0;
  CString m_strCount;  // empty: shows m_nCount
  CString m_strDelimiter;
  int m_nInclude = 0;
  int m_nMode = 0;
  int m_nMatchCase = 0;
};
