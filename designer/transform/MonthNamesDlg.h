#pragma once
// The twelve month names of a convert-to-date step, one edit each.
#include <array>

#include "platform/core/dialog_logic.h"

class CMonthNamesDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 287;
  // January is 1233; February to December are 1166 to 1176.
  static int MonthControlId(int month_idx) { return month_idx == 0 ? 1233 : 1165 + month_idx; }

  CMonthNamesDlg() : CDialogLogic(IDD) {}

  // The names of a step's list joined with ";"; a list of another length leaves them empty.
  void LoadFromJoined(const CString& joined);
  CString GetJoined() const;

  std::array<CString, 12> m_names;
};
