#pragma once
// The New Action wizard's schedule page: a start time and either days of the week or days of
// the month.
#include <array>
#include <cstdint>
#include <memory>

#include "platform/core/ctime.h"
#include "platform/core/window_types.h"
#include "task/CTaskTrigger.h"

class CWhenPage {
 public:
  enum { IDD = 153, IDC_TIME = 1111, IDC_DAY1 = 1026, IDC_CHECK_ALL = 1113, IDC_UNCHECK_ALL = 1114 };
  // The day-of-week boxes, Sunday to Saturday.
  static constexpr std::array<int, 7> kWeekDayIds{1025, 1019, 1020, 1021, 1022, 1023, 1024};

  // The picker starts at the current time.
  void OnInitDialog();
  // "Check All" / "Uncheck All": the days of the week only.
  void SetAllWeekDays(bool checked);
  // The page to go to, or 0 to stay (after telling why).
  UINT OnWizardNext() const;
  UINT OnWizardBack() const { return 149; }
  // All seven days: daily; some: weekly on them; none: monthly on the days of the month.
  std::unique_ptr<CTaskTrigger> MakeTrigger() const;

  std::uint32_t m_dayMask = 0;
  SYSTEMTIME m_time;
  std::array<bool, 7> m_bDays{};
};
