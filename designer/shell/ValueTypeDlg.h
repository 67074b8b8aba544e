#pragma once
// Asks for the data type of an expression: "Date", "Numeric" or "Text".
#include <vector>

#include "platform/core/dialog_logic.h"

class CValueTypeDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 306;
  static constexpr int IDC_VALUE_TYPE = 1258;

  CValueTypeDlg();
  // Preselects the first item that begins with m_valueType; none for an empty or unknown text.
  bool OnInitDialog() override;
  // m_valueType = the selected item's text; empty without a selection.
  bool OnOK() override;

  static const std::vector<CString>& GetItems();

  CString m_valueType;
  int m_selected = -1;  // index in GetItems(), the list's selection
};
