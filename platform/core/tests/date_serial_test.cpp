#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/core/date_serial.h"

namespace {

using namespace pelmaris::core;

// Months and days outside their range roll into the next or previous month and year.
TEST(DateSerial, RolledDatesCountOnFromTheMonthsFirstDay) {
  struct Row {
    int year, month, day;
    double serial;
  };
  const Row rows[] = {
      {2024, 1, 1, 45292},   {2024, 13, 1, 45658},  // month 13: January of the next year
      {2024, 0, 1, 45261},   {2024, -11, 1, 44927},  // month 0 and below count back
      {2024, 3, 0, 45351},   {2024, 2, 30, 45352},   // day 0: last of the month before
      {2024, 2, -44, 45278}, {1899, 12, 30, 0},      {1899, 12, 29, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.year) + "-" + std::to_string(row.month) + "-" + std::to_string(row.day));
    EXPECT_EQ(OleDayFromRolledDate(row.year, row.month, row.day), row.serial);
  }
}

// The fraction counts forward before day 0 too, so the range ends at whole days of the linear scale.
TEST(DateSerial, ValidRangeFollowsTheLinearScale) {
  struct Row {
    double serial;
    bool valid;
  };
  const Row rows[] = {
      {-657434.0, true},  {-657434.5, true},  // 1 January 100, midnight and noon
      {-657435.0, false}, {-657434.0 - 1e-9, true},
      {2958465.99999, true}, {2958466.0, false},
      {std::numeric_limits<double>::quiet_NaN(), false}, {std::numeric_limits<double>::infinity(), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.serial);
    EXPECT_EQ(IsValidOleDate(row.serial), row.valid);
  }
  EXPECT_TRUE(IsValidCalendarDate(2024, 2, 29));
  EXPECT_FALSE(IsValidCalendarDate(2023, 2, 29));
  EXPECT_FALSE(IsValidCalendarDate(99, 12, 31));
  EXPECT_FALSE(IsValidCalendarDate(10000, 1, 1));
}

// Rounding to the second may carry into the next day, also for serials before day 0.
TEST(DateSerial, BreakDownRoundsOnTheLinearScale) {
  struct Row {
    double serial;
    int year, month, day, hour, minute, second, day_of_week;
  };
  const Row rows[] = {
      {-1.25, 1899, 12, 29, 6, 0, 0, 5},
      {-1.99999999, 1899, 12, 30, 0, 0, 0, 6},  // 29 Dec 23:59:59.999 rounds into day 0
      {45366.0 + 86399.6 / 86400, 2024, 3, 16, 0, 0, 0, 6},
      {45366.5, 2024, 3, 15, 12, 0, 0, 5},
      {-657434.0, 100, 1, 1, 0, 0, 0, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.serial);
    OleDateParts parts = OleDateBreakDown(row.serial);
    EXPECT_EQ(parts.year, row.year);
    EXPECT_EQ(parts.month, row.month);
    EXPECT_EQ(parts.day, row.day);
    EXPECT_EQ(parts.hour, row.hour);
    EXPECT_EQ(parts.minute, row.minute);
    EXPECT_EQ(parts.second, row.second);
    EXPECT_EQ(parts.day_of_week, row.day_of_week);
  }
}

TEST(DateSerial, JoinKeepsTheFractionCountingForward) {
  EXPECT_EQ(OleDateJoin(-1, 0.25), -1.25);
  EXPECT_EQ(OleDateJoin(45366, 0.25), 45366.25);
  EXPECT_EQ(OleDateFromLinear(-0.75), -1.25);
  EXPECT_EQ(OleDateToLinear(-1.25), -0.75);
  EXPECT_EQ(OleDateFromParts(1899, 12, 29, 18, 0, 0), -1.75);
  EXPECT_TRUE(std::isnan(OleDateFromParts(2024, 2, 30, 0, 0, 0)));
}

}  // namespace
