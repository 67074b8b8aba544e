#pragma once
// A filter criterion on a text or numeric field: operator and value(s), with the field's
// distinct values fetched from the data to pick from.
#include <vector>

#include "designer/model/TarnwickDoc.h"
#include "platform/core/dialog_logic.h"

class CAddFilterDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 255;
  static constexpr int IDC_FIELD = 1165;
  static constexpr int IDC_OPERATOR = 1070;
  static constexpr int IDC_VALUE_LABEL = 1265;
  static constexpr int IDC_LIST_VALUE = 1177;
  static constexpr int IDC_SINGLE_VALUE = 1269;
  static constexpr int IDC_DISTINCT = 1148;

  enum ValueKind { kNoValue = 0, kSingleValue = 1, kListValue = 2 };

  CAddFilterDlg(CField* field, CTarnwickDoc* doc);
  // On a criterion, new (no operator yet) or stored; StoreToCriteria puts the values back.
  CAddFilterDlg(const CCriteria& criteria, CTarnwickDoc* doc);
  void StoreToCriteria(CCriteria& criteria) const;

  // The operators of a type class, in list order (none for dates).
  static const std::vector<CString>& GetOperators(int type_class);
  static ValueKind GetValueKind(const CString& op);

  bool OnInitDialog() override;
  // The operator changed (m_operator read first): shows the edit of its kind.
  void UpdateValueControls();
  // "...": fetches the distinct values and lets the user pick.
  void OnDistinctValues();
  bool OnOK() override;

  const std::vector<CString>& GetOperatorItems() const { return GetOperators(m_pField->GetTypeClass()); }
  // True while the one-line edit is read-only (no value).
  bool IsSingleValueReadOnly() const { return GetValueKind(m_operator) == kNoValue; }

  CField* m_pField;
  CTarnwickDoc* m_pDoc;
  CString m_fieldText;
  CString m_operator;
  CString m_value;
  CString m_singleValue;
  CString m_listValue;

 private:
  bool CheckNumbers(const CStringArray& values) const;
};
