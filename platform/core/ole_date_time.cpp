#include "platform/core/ole_date_time.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/clock.h"
#include "platform/core/locale.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// Serial day 0 (30 December 1899) lies this many days before 1 January 1970.
constexpr int64_t kSerialOf1970 = 25569;
constexpr const char16_t* kInvalidText = u"Invalid DateTime";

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

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// A valid date broken down, rounded to the nearest second.
struct Parts {
  int year, month, day, hour, minute, second;
  int day_of_week;  // 0 = Sunday
  int day_of_year;  // 1-based
  int64_t serial_day;
  int64_t second_of_day;
};

bool IsInRange(double linear) {
  return linear >= pelmaris::core::kOleDateMinLinear && linear < pelmaris::core::kOleDateEndLinear;
}

bool BreakDown(const COleDateTime& date, Parts& parts) {
  if (date.m_status != COleDateTime::valid) return false;
  double linear = pelmaris::core::OleDateToLinear(date.m_dt);
  if (!IsInRange(linear)) return false;
  int64_t seconds = std::llround(linear * kSecondsPerDay);
  int64_t serial_day = seconds >= 0 ? seconds / kSecondsPerDay : -((-seconds + kSecondsPerDay - 1) / kSecondsPerDay);
  parts.serial_day = serial_day;
  parts.second_of_day = seconds - serial_day * kSecondsPerDay;
  Civil civil = CivilFromDays(serial_day - kSerialOf1970);
  parts.year = civil.year;
  parts.month = civil.month;
  parts.day = civil.day;
  parts.hour = static_cast<int>(parts.second_of_day / 3600);
  parts.minute = static_cast<int>(parts.second_of_day / 60 % 60);
  parts.second = static_cast<int>(parts.second_of_day % 60);
  // Serial day 0 was a Saturday.
  parts.day_of_week = static_cast<int>(((serial_day + 6) % 7 + 7) % 7);
  parts.day_of_year = static_cast<int>(serial_day - (DaysFromCivil(civil.year, 1, 1) + kSerialOf1970) + 1);
  return true;
}

int PartOrError(const COleDateTime& date, int Parts::*member) {
  Parts parts;
  return BreakDown(date, parts) ? parts.*member : -1;
}

COleDateTime FromTm(const std::tm& parts) {
  return COleDateTime(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                      std::min(parts.tm_sec, 59));  // a leap second reads as :59
}

}  // namespace

namespace pelmaris::core {

double OleDateFromParts(int year, int month, int day, int hour, int minute, int second) {
  bool valid_date = year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
                    day <= DaysInMonth(year, month);
  bool valid_time = hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
  if (!valid_date || !valid_time) return std::numeric_limits<double>::quiet_NaN();
  double serial_day = static_cast<double>(DaysFromCivil(year, month, day) + kSerialOf1970);
  double fraction = static_cast<double>((hour * 60 + minute) * 60 + second) / kSecondsPerDay;
  return serial_day >= 0 ? serial_day + fraction : serial_day - fraction;
}

double OleDateToLinear(double date) {
  double day = std::trunc(date);
  return day + std::fabs(date - day);
}

double OleDateFromLinear(double linear) {
  double day = std::floor(linear);
  double fraction = linear - day;
  return day >= 0 ? day + fraction : day - fraction;
}

}  // namespace pelmaris::core

COleDateTimeSpan::COleDateTimeSpan(long days, int hours, int minutes, int seconds) {
  SetDateTimeSpan(days, hours, minutes, seconds);
}

void COleDateTimeSpan::SetDateTimeSpan(long days, int hours, int minutes, int seconds) {
  m_span = days + ((hours * 60.0 + minutes) * 60.0 + seconds) / kSecondsPerDay;
  m_status = valid;
}

double COleDateTimeSpan::GetTotalSeconds() const { return static_cast<double>(std::llround(m_span * kSecondsPerDay)); }

long COleDateTimeSpan::GetDays() const { return static_cast<long>(std::llround(m_span * kSecondsPerDay) / kSecondsPerDay); }
long COleDateTimeSpan::GetHours() const { return static_cast<long>(std::llround(m_span * kSecondsPerDay) / 3600 % 24); }
long COleDateTimeSpan::GetMinutes() const { return static_cast<long>(std::llround(m_span * kSecondsPerDay) / 60 % 60); }
long COleDateTimeSpan::GetSeconds() const { return static_cast<long>(std::llround(m_span * kSecondsPerDay) % 60); }

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& other) const {
  COleDateTimeSpan sum(m_span + other.m_span);
  sum.m_status = m_status == valid && other.m_status == valid ? valid : invalid;
  return sum;
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& other) const { return *this + -other; }

COleDateTimeSpan COleDateTimeSpan::operator-() const {
  COleDateTimeSpan negated(-m_span);
  negated.m_status = m_status;
  return negated;
}

COleDateTime::COleDateTime(double date) : m_dt(date) {
  m_status = IsInRange(pelmaris::core::OleDateToLinear(date)) ? valid : invalid;  // NaN fails too
}

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second) {
  SetDateTime(year, month, day, hour, minute, second);
}

COleDateTime::COleDateTime(const SYSTEMTIME& time)
    : COleDateTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond) {}

COleDateTime COleDateTime::FromTimeT(std::time_t time) {
  std::tm parts{};
  localtime_r(&time, &parts);
  return FromTm(parts);
}

COleDateTime COleDateTime::GetCurrentTime() { return FromTimeT(pelmaris::core::CurrentTimeT()); }

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
  double date = pelmaris::core::OleDateFromParts(year, month, day, hour, minute, second);
  if (std::isnan(date)) {
    m_dt = 0;
    m_status = invalid;
    return 1;
  }
  m_dt = date;
  m_status = valid;
  return 0;
}

int COleDateTime::GetYear() const { return PartOrError(*this, &Parts::year); }
int COleDateTime::GetMonth() const { return PartOrError(*this, &Parts::month); }
int COleDateTime::GetDay() const { return PartOrError(*this, &Parts::day); }
int COleDateTime::GetHour() const { return PartOrError(*this, &Parts::hour); }
int COleDateTime::GetMinute() const { return PartOrError(*this, &Parts::minute); }
int COleDateTime::GetSecond() const { return PartOrError(*this, &Parts::second); }
int COleDateTime::GetDayOfYear() const { return PartOrError(*this, &Parts::day_of_year); }

int COleDateTime::GetDayOfWeek() const {
  int day_of_week = PartOrError(*this, &Parts::day_of_week);
  return day_of_week < 0 ? -1 : day_of_week + 1;
}

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& time) const {
  Parts parts;
  if (!BreakDown(*this, parts)) return false;
  time.wYear = static_cast<uint16_t>(parts.year);
  time.wMonth = static_cast<uint16_t>(parts.month);
  time.wDayOfWeek = static_cast<uint16_t>(parts.day_of_week);
  time.wDay = static_cast<uint16_t>(parts.day);
  time.wHour = static_cast<uint16_t>(parts.hour);
  time.wMinute = static_cast<uint16_t>(parts.minute);
  time.wSecond = static_cast<uint16_t>(parts.second);
  time.wMilliseconds = 0;
  return true;
}

bool COleDateTime::GetAsTm(std::tm& tm_parts) const {
  Parts parts;
  if (!BreakDown(*this, parts)) return false;
  tm_parts = std::tm{};
  tm_parts.tm_year = parts.year - 1900;
  tm_parts.tm_mon = parts.month - 1;
  tm_parts.tm_mday = parts.day;
  tm_parts.tm_hour = parts.hour;
  tm_parts.tm_min = parts.minute;
  tm_parts.tm_sec = parts.second;
  tm_parts.tm_wday = parts.day_of_week;
  tm_parts.tm_yday = parts.day_of_year - 1;
  tm_parts.tm_isdst = -1;
  return true;
}

CString COleDateTime::Format(const char16_t* format) const {
  if (m_status == null) return CString();
  std::tm parts;
  if (!GetAsTm(parts)) return CString(kInvalidText);
  return pelmaris::core::FormatStrftime(parts, format);
}

CString COleDateTime::Format(uint32_t flags) const {
  if (m_status == null) return CString();
  Parts parts;
  if (!BreakDown(*this, parts)) return CString(kInvalidText);
  const auto& locale = pelmaris::core::Locale::Current();
  bool date_part = (flags & VAR_DATEVALUEONLY) != 0 || ((flags & VAR_TIMEVALUEONLY) == 0 && parts.serial_day != 0);
  bool time_part = (flags & VAR_TIMEVALUEONLY) != 0 || ((flags & VAR_DATEVALUEONLY) == 0 && parts.second_of_day != 0);
  if (date_part && time_part) return locale.FormatShortDate(*this) + u" " + locale.FormatTime(*this);
  if (time_part) return locale.FormatTime(*this);
  return locale.FormatShortDate(*this);
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const {
  if (m_status != valid || span.m_status != COleDateTimeSpan::valid) {
    COleDateTime result;
    result.m_status = invalid;
    return result;
  }
  return COleDateTime(pelmaris::core::OleDateFromLinear(pelmaris::core::OleDateToLinear(m_dt) + span.m_span));
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const { return *this + -span; }

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const {
  COleDateTimeSpan span(pelmaris::core::OleDateToLinear(m_dt) - pelmaris::core::OleDateToLinear(other.m_dt));
  if (m_status != valid || other.m_status != valid) span.m_status = COleDateTimeSpan::invalid;
  return span;
}

bool COleDateTime::operator==(const COleDateTime& other) const {
  if (m_status != valid || other.m_status != valid) return m_status == other.m_status;
  return pelmaris::core::OleDateToLinear(m_dt) == pelmaris::core::OleDateToLinear(other.m_dt);
}

std::partial_ordering COleDateTime::operator<=>(const COleDateTime& other) const {
  if (m_status != valid || other.m_status != valid) {
    return m_status == other.m_status ? std::partial_ordering::equivalent : std::partial_ordering::unordered;
  }
  return pelmaris::core::OleDateToLinear(m_dt) <=> pelmaris::core::OleDateToLinear(other.m_dt);
}
