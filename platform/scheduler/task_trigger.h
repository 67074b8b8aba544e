#pragma once
// The 48-byte trigger record of scheduled work items, in the layout Windows publishes, so that
// records move between the task program and the store unchanged.
#include <cstdint>

namespace pelmaris::scheduler {

enum TASK_TRIGGER_TYPE : std::int32_t {
  TASK_TIME_TRIGGER_ONCE = 0,
  TASK_TIME_TRIGGER_DAILY = 1,
  TASK_TIME_TRIGGER_WEEKLY = 2,
  TASK_TIME_TRIGGER_MONTHLYDATE = 3,
  TASK_TIME_TRIGGER_MONTHLYDOW = 4,
};

struct DAILY {
  std::uint16_t DaysInterval;
};
struct WEEKLY {
  std::uint16_t WeeksInterval;
  std::uint16_t rgfDaysOfTheWeek;  // Sunday 0x1 ... Saturday 0x40
};
struct MONTHLYDATE {
  std::uint32_t rgfDays;    // bit n-1: day n
  std::uint16_t rgfMonths;  // bit m-1: month m
};
struct MONTHLYDOW {
  std::uint16_t wWhichWeek;
  std::uint16_t rgfDaysOfTheWeek;
  std::uint16_t rgfMonths;
};
union TRIGGER_TYPE_UNION {
  DAILY Daily;
  WEEKLY Weekly;
  MONTHLYDATE MonthlyDate;
  MONTHLYDOW MonthlyDOW;
};

struct TASK_TRIGGER {
  std::uint16_t cbTriggerSize;
  std::uint16_t Reserved1;
  std::uint16_t wBeginYear;
  std::uint16_t wBeginMonth;
  std::uint16_t wBeginDay;
  std::uint16_t wEndYear;
  std::uint16_t wEndMonth;
  std::uint16_t wEndDay;
  std::uint16_t wStartHour;
  std::uint16_t wStartMinute;
  std::uint32_t MinutesDuration;
  std::uint32_t MinutesInterval;
  std::uint32_t rgFlags;
  std::int32_t TriggerType;
  TRIGGER_TYPE_UNION Type;
  std::uint16_t Reserved2;
  std::uint16_t wRandomMinutesInterval;
};
static_assert(sizeof(TASK_TRIGGER) == 48, "the record is stored and exchanged as 48 bytes");

}  // namespace pelmaris::scheduler
