#pragma once
// A filter criterion on a date field: an operator and two bounds, each a fixed or a moveable
// date code. The value is always "<from>-<to>", whatever the operator.
#include <vector>

#include "designer/model/Criterias.h"
#include "platform/core/dialog_logic.h"

class CFilterDateDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 8612;
  static constexpr int IDC_FIELD = 1165;
  static constexpr int IDC_OPERATOR = 1070;
  static constexpr int IDC_FROM_LABEL = 1302;
  static constexpr int IDC_FROM = 1301;
  static constexpr int IDC_FROM_BUTTON = 1148;
  static constexpr int IDC_TO_LABEL = 1303;
  static constexpr int IDC_TO = 1217;
  static constexpr int IDC_TO_BUTTON = 1149;

  // Bounds from a 17-character value, else today for both.
  explicit CFilterDateDlg(const CString& value);
  // On a criterion, new (no operator yet) or stored; StoreToCriteria puts the values back.
  explicit CFilterDateDlg(const CCriteria& criteria);
  void StoreToCriteria(CCriteria& criteria) const;

  static const std::vector<CString>& GetOperators();

  bool OnInitDialog() override;
  // The operator list's selection changed (m_operator read first).
  void UpdateEnabling();
  void OnLowerBound();
  void OnUpperBound();

  CString m_fieldText;
  CString m_operator;
  CString m_from;
  CString m_to;
  CString m_fromText;
  CString m_toText;

 private:
  static bool EditBound(CString& code, CString& text);
};
