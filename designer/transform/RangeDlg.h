#pragma once
// One range of a ranges step: a name and two optional bounds, each inclusive or not.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/dialog_logic.h"

class CRange;

class CRangeDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 297;
  static constexpr int IDC_NAME = 1249;
  static constexpr int IDC_LOWER_OPERATOR = 1250;
  static constexpr int IDC_UPPER_OPERATOR = 1251;
  static constexpr int IDC_LOWER_BOUND = 1090;
  static constexpr int IDC_UPPER_BOUND = 1091;

  CRangeDlg() : CDialogLogic(IDD) {}

  static const std::vector<CString>& LowerOperators();  // ">" ">="
  static const std::vector<CString>& UpperOperators();  // "<" "<="

  // The operators from the inclusive flags.
  bool OnInitDialog() override;
  // The inclusive flags from the operators; a bound text that is not empty must be a finite
  // number ("," or "." as the decimal point).
  bool OnOK() override;

  // Prefills from a range (bounds written with "%g").
  void LoadFromRange(const CRange& range);
  // Writes the checked values into a range.
  void StoreToRange(CRange& range) const;

  uint8_t m_nLowerInclusive = 1;
  uint8_t m_nUpperInclusive = 0;
  CString m_strName;
  CString m_strLowerOperator;
  CString m_strUpperOperator;
  CString m_strLowerBound;
  CString m_strUpperBound;
};

// A bound text as a number: trimmed, "," or "." as the decimal point, finite; nothing else.
std::optional<double> ParseBoundText(const CString& text);
