#pragma once
// Calendar arithmetic of OLE serial dates: a double counting days from 30 December 1899 (day 0),
// the time of day in the fraction. Before day 0 the whole part counts back but the fraction still
// counts forward: -1.25 is 29 December 1899 06:00, later than -1.0. Valid from 1 January 100 to
// 31 December 9999. Every layer that turns serials into calendar parts goes through here.
#include <cstdint>

namespace pelmaris::core {

// Valid linear range: from 1 January 100 up to (not including) 1 January 10000.
inline constexpr double kOleDateMinLinear = -657434.0;
inline constexpr double kOleDateEndLinear = 2958466.0;

// A serial broken down, rounded to the nearest second.
struct OleDateParts {
  int year, month, day, hour, minute, second;
  int day_of_week;  // 0 = Sunday
  int day_of_year;  // 1 = 1 January
  int64_t serial_day;  // the day on the linear scale
  int64_t second_of_day;
};

// Gregorian leap years, also before the calendar's introduction.
bool IsLeapYear(int year);
// Days of a month 1..12 of a year.
int DaysInMonth(int year, int month);
// Years 100..9999, months 1..12, days within their month.
bool IsValidCalendarDate(int year, int month, int day);
// A serial from 1 January 100 00:00 up to 31 December 9999 23:59:59.999; NaN and infinities fail.
bool IsValidOleDate(double date);

// Serial of a calendar date and time; NaN when the parts do not form a valid date.
double OleDateFromParts(int year, int month, int day, int hour, int minute, int second);
// Whole-day serial of a date whose month and day may lie outside their range and roll over
// (month 13 is January of the next year, day 0 the last day of the month before). No range check.
double OleDayFromRolledDate(int year, int month, int day);
// The fraction of a day a time of day covers (no range check).
double OleTimeFraction(int hour, int minute, int second);
// A whole-day serial and a time fraction in [0, 1) joined by the sign rule above.
double OleDateJoin(double day_serial, double time_fraction);

// Serial <-> a linear day count in which the fraction always counts forward (-1.25 <-> -0.75).
double OleDateToLinear(double date);
double OleDateFromLinear(double linear);

// Breaks a finite serial down without a range check; callers that need a date of the valid range
// check IsValidOleDate first.
OleDateParts OleDateBreakDown(double date);
// Day of the week of a whole-day serial, 0 = Sunday (day 0 was a Saturday).
int OleDayOfWeek(int64_t serial_day);

}  // namespace pelmaris::core
