#pragma once
#include "platform/core/ctime.h"
#include "platform/core/dialog_logic.h"

// "Execute this task every day": the start time of a daily trigger.
class CEveryDayDlg : public CDialogLogic {
 public:
  enum { IDD = 132, IDC_TIME = 1111 };
  CEveryDayDlg() : CDialogLogic(IDD) {}

  SYSTEMTIME m_time;
};
