#pragma once
#include <cstdint>

#include "platform/core/ctime.h"
#include "platform/core/dialog_logic.h"

// "Execute this task every month": the start time and days of a monthly trigger. The boxes
// 1026 to 1056 stand for the days 1 to 31 (bit n-1 of the mask for day n).
class CEverymonthDlg : public CDialogLogic {
 public:
  enum { IDD = 134, IDC_TIME = 1111, IDC_DAY1 = 1026 };
  CEverymonthDlg() : CDialogLogic(IDD) {}

  std::uint32_t m_dayMask = 0;
  SYSTEMTIME m_time;
};
