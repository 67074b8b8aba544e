#include "platform/core/ole_date_time.h"

#include <algorithm>
#include <cmath>

#include "platform/core/clock.h"
#include "platform/core/local_time.h"
#include "platform/core/locale.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr const char16_t* kInvalidText = u"Invalid DateTime";

using pelmaris::core::OleDateParts;

bool BreakDown(const COleDateTime& date, OleDateParts& parts) {
  if (date.m_status != COleDateTime::valid || !pelmaris::core::IsValidOleDate(date.m_dt)) return false;
  parts = pelmaris::core::OleDateBreakDown(date.m_dt);
  return true;
}

int PartOrError(const COleDateTime& date, int OleDateParts::*member) {
  OleDateParts parts;
  return BreakDown(date, parts) ? parts.*member : -1;
}

COleDateTime FromTm(const std::tm& parts) {
  return COleDateTime(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                      std::min(parts.tm_sec, 59));  // a leap second reads as :59
}

}  // namespace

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
  m_status = pelmaris::core::IsValidOleDate(date) ? valid : invalid;
}

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second) {
  SetDateTime(year, month, day, hour, minute, second);
}

COleDateTime::COleDateTime(const SYSTEMTIME& time)
    : COleDateTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond) {}

COleDateTime COleDateTime::FromTimeT(std::time_t time) { return FromTm(pelmaris::core::LocalParts(time)); }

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

int COleDateTime::GetYear() const { return PartOrError(*this, &OleDateParts::year); }
int COleDateTime::GetMonth() const { return PartOrError(*this, &OleDateParts::month); }
int COleDateTime::GetDay() const { return PartOrError(*this, &OleDateParts::day); }
int COleDateTime::GetHour() const { return PartOrError(*this, &OleDateParts::hour); }
int COleDateTime::GetMinute() const { return PartOrError(*this, &OleDateParts::minute); }
int COleDateTime::GetSecond() const { return PartOrError(*this, &OleDateParts::second); }
int COleDateTime::GetDayOfYear() const { return PartOrError(*this, &OleDateParts::day_of_year); }

int COleDateTime::GetDayOfWeek() const {
  int day_of_week = PartOrError(*this, &OleDateParts::day_of_week);
  return day_of_week < 0 ? -1 : day_of_week + 1;
}

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& time) const {
  OleDateParts parts;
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
  OleDateParts parts;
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
  OleDateParts parts;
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
