#pragma once
#include <array>
#include <cstdint>

#include "platform/core/ctime.h"
#include "platform/core/dialog_logic.h"

// "Execute this task every week": the start time and days of a weekly trigger.
class CEveryweekDlg : public CDialogLogic {
 public:
  enum { IDD = 133, IDC_TIME = 1111 };
  // The day check boxes, Sunday to Saturday.
  static constexpr std::array<int, 7> kDayIds{1025, 1019, 1020, 1021, 1022, 1023, 1024};

  // days: Sunday 0x1 to Saturday 0x40.
  explicit CEveryweekDlg(std::uint16_t days);

  // No day needs to be set.
  bool OnOK() override;

  SYSTEMTIME m_time;
  std::uint16_t m_days;
  std::array<bool, 7> m_bDays{};
};
