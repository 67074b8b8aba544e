#pragma once
// CTime: seconds since 1 January 1970 UTC, read in local time; CTimeSpan: a signed count of
// seconds; SYSTEMTIME: a broken-down date and time as date pickers and schedules exchange it.
#include <compare>
#include <cstdint>
#include <ctime>

#include "platform/core/cstring.h"

class CArchive;

struct SYSTEMTIME {
  uint16_t wYear = 0;
  uint16_t wMonth = 0;
  uint16_t wDayOfWeek = 0;  // 0 = Sunday
  uint16_t wDay = 0;
  uint16_t wHour = 0;
  uint16_t wMinute = 0;
  uint16_t wSecond = 0;
  uint16_t wMilliseconds = 0;
};

// The local date and time of the current clock (GetLocalTime).
SYSTEMTIME GetLocalSystemTime();

namespace pelmaris::core {
// strftime over UTF-16 (wide form, the C library's LC_TIME). The "#" flag removes leading zeros
// ("%#d" gives 5) and asks for the long forms of %c and %x (the locale service's long date). The
// result may hold any length.
CString FormatStrftime(const std::tm& parts, const char16_t* format);
}  // namespace pelmaris::core

class CTimeSpan {
 public:
  CTimeSpan() = default;
  explicit CTimeSpan(int64_t seconds) : span_(seconds) {}
  CTimeSpan(int64_t days, int hours, int minutes, int seconds);

  // Parts carry the sign of the span: -90 s gives minutes -1 and seconds -30.
  int64_t GetDays() const { return span_ / 86400; }
  int GetHours() const { return static_cast<int>(span_ / 3600 % 24); }
  int GetMinutes() const { return static_cast<int>(span_ / 60 % 60); }
  int GetSeconds() const { return static_cast<int>(span_ % 60); }
  int64_t GetTotalHours() const { return span_ / 3600; }
  int64_t GetTotalMinutes() const { return span_ / 60; }
  int64_t GetTotalSeconds() const { return span_; }
  int64_t GetTimeSpan() const { return span_; }

  CTimeSpan operator+(CTimeSpan other) const { return CTimeSpan(span_ + other.span_); }
  CTimeSpan operator-(CTimeSpan other) const { return CTimeSpan(span_ - other.span_); }
  CTimeSpan operator-() const { return CTimeSpan(-span_); }
  friend auto operator<=>(CTimeSpan, CTimeSpan) = default;

 private:
  int64_t span_ = 0;
};

class CTime {
 public:
  CTime() = default;
  explicit CTime(int64_t time) : time_(time) {}
  // A local date and time; dst = -1 lets the C library decide whether daylight time applies.
  // A date the C library cannot represent gives time 0 (check with GetTime).
  CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);
  explicit CTime(const SYSTEMTIME& time, int dst = -1);

  static CTime GetCurrentTime();

  int64_t GetTime() const { return time_; }
  // Local-time parts; GetDayOfWeek gives 1 for Sunday.
  int GetYear() const { return Local().tm_year + 1900; }
  int GetMonth() const { return Local().tm_mon + 1; }
  int GetDay() const { return Local().tm_mday; }
  int GetHour() const { return Local().tm_hour; }
  int GetMinute() const { return Local().tm_min; }
  int GetSecond() const { return Local().tm_sec; }
  int GetDayOfWeek() const { return Local().tm_wday + 1; }
  bool GetAsSystemTime(SYSTEMTIME& time) const;

  // strftime codes, in local time / in UTC.
  CString Format(const char16_t* format) const;
  CString FormatGmt(const char16_t* format) const;

  CTime operator+(CTimeSpan span) const { return CTime(time_ + span.GetTimeSpan()); }
  CTime operator-(CTimeSpan span) const { return CTime(time_ - span.GetTimeSpan()); }
  CTimeSpan operator-(CTime other) const { return CTimeSpan(time_ - other.time_); }
  CTime& operator+=(CTimeSpan span) { time_ += span.GetTimeSpan(); return *this; }
  CTime& operator-=(CTimeSpan span) { time_ -= span.GetTimeSpan(); return *this; }
  friend auto operator<=>(CTime, CTime) = default;

 private:
  std::tm Local() const;

  int64_t time_ = 0;
};

// Archive form: the marker 0x8000000A and a signed 64-bit count of seconds. Loading also takes the
// older form, a single signed 32-bit count (any first value other than the marker).
CArchive& operator<<(CArchive& archive, const CTime& time);
CArchive& operator>>(CArchive& archive, CTime& time);
