#pragma once
// Asks which date part a date field gives a new dimension or level.
#include <array>

#include "platform/core/dialog_logic.h"

class CTimeDimensionDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 261;
  static constexpr int IDC_PROMPT = 1188;

  struct DatePart {
    int id;  // radio button
    const char16_t* text;
    const char16_t* keyword;
  };
  static const std::array<DatePart, 13>& GetDateParts();

  // for_dimension chooses the prompt.
  explicit CTimeDimensionDlg(bool for_dimension);

  // m_datePartCode = the keyword of m_datePart (empty outside the table).
  bool OnOK() override;

  CString m_prompt;
  int m_datePart = 0;
  CString m_datePartCode;
};
