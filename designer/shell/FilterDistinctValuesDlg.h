#pragma once
// Picks one value (or several) among the distinct values of a field, read from the values
// file the fetch script wrote (UTF-16LE, one value per line ended by CR LF).
#include <vector>

#include "platform/core/dialog_logic.h"

class CFilterDistinctValuesDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 310;
  static constexpr int IDC_VALUES = 1050;

  CFilterDistinctValuesDlg(bool multiple, const CString& valuesFile);

  // Reads the values file into the sorted list.
  bool OnInitDialog() override;
  // m_result = the selected texts in list order, joined by CR LF.
  bool OnOK() override;

  const std::vector<CString>& GetValues() const { return m_values; }

  bool m_multiple;
  CString m_valuesFile;
  CString m_result;
  std::vector<int> m_selection;  // indexes in GetValues()

 private:
  std::vector<CString> m_values;
};
