#include "platform/core/date_serial.h"

#include <cmath>
#include <limits>

namespace pelmaris::core {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
// Serial day 0 (30 December 1899) lies this many days before 1 January 1970.
constexpr int64_t kSerialOf1970 = 25569;

// Days since 1 January 1970 of a proleptic Gregorian date (month 1..12).
int64_t DaysFromCivil(int64_t year, int month, int day) {
  year -= month <= 2;
  int64_t era = (year >= 0 ? year : year - 399) / 400;
  int64_t year_of_era = year - era * 400;
  int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

struct Civil {
  int year;
  int month;
  int day;
};

Civil CivilFromDays(int64_t days) {
  days += 719468;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t day_of_era = days - era * 146097;
  int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  int64_t shifted_month = (5 * day_of_year + 2) / 153;
  int day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  int month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  return {static_cast<int>(year_of_era + era * 400 + (month <= 2)), month, day};
}

int64_t FloorDiv(int64_t value, int64_t divisor) {
  return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidCalendarDate(int year, int month, int day) {
  return year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool IsValidOleDate(double date) {
  double linear = OleDateToLinear(date);
  return linear >= kOleDateMinLinear && linear < kOleDateEndLinear;  // NaN fails too
}

double OleDateFromParts(int year, int month, int day, int hour, int minute, int second) {
  bool valid_time = hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
  if (!IsValidCalendarDate(year, month, day) || !valid_time) return std::numeric_limits<double>::quiet_NaN();
  double serial_day = static_cast<double>(DaysFromCivil(year, month, day) + kSerialOf1970);
  return OleDateJoin(serial_day, OleTimeFraction(hour, minute, second));
}

double OleDayFromRolledDate(int year, int month, int day) {
  int64_t total_months = static_cast<int64_t>(year) * 12 + (month - 1);
  int64_t whole_year = FloorDiv(total_months, 12);
  int first_of_month = static_cast<int>(total_months - whole_year * 12 + 1);
  return static_cast<double>(DaysFromCivil(whole_year, first_of_month, 1) + kSerialOf1970 + (day - 1));
}

double OleTimeFraction(int hour, int minute, int second) {
  return (hour * 3600.0 + minute * 60.0 + second) / kSecondsPerDay;
}

double OleDateJoin(double day_serial, double time_fraction) {
  return day_serial >= 0 ? day_serial + time_fraction : day_serial - time_fraction;
}

double OleDateToLinear(double date) {
  double day = std::trunc(date);
  return day + std::fabs(date - day);
}

double OleDateFromLinear(double linear) {
  double day = std::floor(linear);
  return OleDateJoin(day, linear - day);
}

OleDateParts OleDateBreakDown(double date) {
  // Whole days and the fraction's seconds apart: the fraction alone is exact, so the rounding
  // does not lose the precision a product of the whole serial would.
  double day = std::trunc(date);
  int64_t seconds = static_cast<int64_t>(day) * kSecondsPerDay + std::llround(std::fabs(date - day) * kSecondsPerDay);
  OleDateParts parts;
  parts.serial_day = FloorDiv(seconds, kSecondsPerDay);
  parts.second_of_day = seconds - parts.serial_day * kSecondsPerDay;
  Civil civil = CivilFromDays(parts.serial_day - kSerialOf1970);
  parts.year = civil.year;
  parts.month = civil.month;
  parts.day = civil.day;
  parts.hour = static_cast<int>(parts.second_of_day / 3600);
  parts.minute = static_cast<int>(parts.second_of_day / 60 % 60);
  parts.second = static_cast<int>(parts.second_of_day % 60);
  parts.day_of_week = OleDayOfWeek(parts.serial_day);
  parts.day_of_year = static_cast<int>(parts.serial_day - (DaysFromCivil(civil.year, 1, 1) + kSerialOf1970) + 1);
  return parts;
}

int OleDayOfWeek(int64_t serial_day) { return static_cast<int>(((serial_day + 6) % 7 + 7) % 7); }

}  // namespace pelmaris::core
