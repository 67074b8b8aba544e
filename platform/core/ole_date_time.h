#pragma once
// OLE automation dates (the serial rule is in date_serial.h) as MFC's classes hold them.
#include <compare>
#include <cstdint>
#include <ctime>

#include "platform/core/cstring.h"
#include "platform/core/ctime.h"
#include "platform/core/date_serial.h"

// Flags of COleDateTime::Format(flags): one part only.
inline constexpr uint32_t VAR_TIMEVALUEONLY = 0x1;
inline constexpr uint32_t VAR_DATEVALUEONLY = 0x2;

class COleDateTimeSpan {
 public:
  enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

  COleDateTimeSpan() = default;
  COleDateTimeSpan(double days) : m_span(days) {}  // NOLINT: implicit like MFC
  COleDateTimeSpan(long days, int hours, int minutes, int seconds);

  void SetDateTimeSpan(long days, int hours, int minutes, int seconds);
  DateTimeSpanStatus GetStatus() const { return m_status; }
  void SetStatus(DateTimeSpanStatus status) { m_status = status; }

  double GetTotalDays() const { return m_span; }
  double GetTotalHours() const { return m_span * 24; }
  double GetTotalMinutes() const { return m_span * 24 * 60; }
  // Rounded to whole seconds.
  double GetTotalSeconds() const;
  // Parts of the span rounded to whole seconds, each with the span's sign (-1.5 days: -1, -12).
  long GetDays() const;
  long GetHours() const;
  long GetMinutes() const;
  long GetSeconds() const;

  COleDateTimeSpan operator+(const COleDateTimeSpan& other) const;
  COleDateTimeSpan operator-(const COleDateTimeSpan& other) const;
  COleDateTimeSpan operator-() const;
  COleDateTimeSpan& operator+=(const COleDateTimeSpan& other) { return *this = *this + other; }
  COleDateTimeSpan& operator-=(const COleDateTimeSpan& other) { return *this = *this - other; }
  bool operator==(const COleDateTimeSpan& other) const { return m_span == other.m_span; }
  std::partial_ordering operator<=>(const COleDateTimeSpan& other) const { return m_span <=> other.m_span; }

  double m_span = 0;
  DateTimeSpanStatus m_status = valid;
};

class COleDateTime {
 public:
  enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

  // Day 0 at midnight, valid.
  COleDateTime() = default;
  // Out of range (or not a number) gives an invalid date.
  COleDateTime(double date);  // NOLINT: implicit like MFC
  // An impossible date or time (30 February, 25:00) gives an invalid date.
  COleDateTime(int year, int month, int day, int hour, int minute, int second);
  explicit COleDateTime(const SYSTEMTIME& time);
  // A moment in local time (seconds since 1970 UTC).
  static COleDateTime FromTimeT(std::time_t time);

  // The current local date and time, whole seconds, through the injectable clock.
  static COleDateTime GetCurrentTime();

  DateTimeStatus GetStatus() const { return m_status; }
  void SetStatus(DateTimeStatus status) { m_status = status; }

  // Return 0 on success; on failure the date becomes invalid and 1 is returned.
  int SetDateTime(int year, int month, int day, int hour, int minute, int second);
  int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }
  int SetTime(int hour, int minute, int second) { return SetDateTime(1899, 12, 30, hour, minute, second); }

  // Parts of a valid date (rounded to the nearest second); -1 when the date is not valid.
  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;  // 1 = Sunday
  int GetDayOfYear() const;  // 1 = 1 January
  bool GetAsSystemTime(SYSTEMTIME& time) const;
  // Broken-down form for strftime-style code; false when not valid.
  bool GetAsTm(std::tm& parts) const;

  // strftime codes; "Invalid DateTime" for an invalid date, "" for a null one.
  CString Format(const char16_t* format) const;
  // The user's short date and time pattern: both parts, the date alone at midnight, the time
  // alone on day 0; VAR_DATEVALUEONLY / VAR_TIMEVALUEONLY ask for one part.
  CString Format(uint32_t flags = 0) const;

  COleDateTime operator+(const COleDateTimeSpan& span) const;
  COleDateTime operator-(const COleDateTimeSpan& span) const;
  COleDateTimeSpan operator-(const COleDateTime& other) const;
  COleDateTime& operator+=(const COleDateTimeSpan& span) { return *this = *this + span; }
  COleDateTime& operator-=(const COleDateTimeSpan& span) { return *this = *this - span; }
  // Valid dates compare in time order (so -1.25 > -1.0), not by the raw serial; dates that are
  // not valid equal only dates of the same status and are unordered against valid ones.
  bool operator==(const COleDateTime& other) const;
  std::partial_ordering operator<=>(const COleDateTime& other) const;

  double m_dt = 0;
  DateTimeStatus m_status = valid;
};
