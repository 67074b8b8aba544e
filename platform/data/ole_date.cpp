#include "platform/data/ole_date.h"

#include <cstdio>
#include <limits>

#include "platform/core/date_serial.h"

namespace pelmaris::data {
namespace {

// Reads up to max_digits digits; false when there is none.
bool ReadNumber(std::u16string_view text, size_t& pos, int max_digits, int& value) {
  const size_t start = pos;
  value = 0;
  while (pos < text.size() && pos - start < static_cast<size_t>(max_digits) && text[pos] >= u'0' &&
         text[pos] <= u'9') {
    value = value * 10 + (text[pos++] - u'0');
  }
  return pos > start;
}

bool Expect(std::u16string_view text, size_t& pos, char16_t ch) {
  if (pos >= text.size() || text[pos] != ch) return false;
  ++pos;
  return true;
}

// An optional time after a date: "hh:mm[:ss]" with an optional AM/PM.
bool ReadTime(std::u16string_view text, size_t& pos, DateParts& parts) {
  while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'T')) ++pos;
  if (pos == text.size()) return true;
  if (!ReadNumber(text, pos, 2, parts.hour) || !Expect(text, pos, u':') || !ReadNumber(text, pos, 2, parts.minute)) {
    return false;
  }
  if (Expect(text, pos, u':') && !ReadNumber(text, pos, 2, parts.second)) return false;
  if (pos < text.size() && text[pos] == u'.') {  // fractions of a second are dropped
    ++pos;
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') ++pos;
  }
  while (pos < text.size() && text[pos] == u' ') ++pos;
  if (pos + 2 <= text.size()) {
    const char16_t a = text[pos] | 0x20, m = text[pos + 1] | 0x20;
    if ((a == u'a' || a == u'p') && m == u'm') {
      if (parts.hour < 1 || parts.hour > 12) return false;
      parts.hour = parts.hour % 12 + (a == u'p' ? 12 : 0);
      pos += 2;
    }
  }
  return pos == text.size() && parts.hour < 24 && parts.minute < 60 && parts.second < 60;
}

}  // namespace

bool IsValidDate(int year, int month, int day) { return core::IsValidCalendarDate(year, month, day); }

double SerialFromParts(const DateParts& parts) {
  // The month's first day decides the range; the days and the time beyond it count on the linear scale.
  const double first = core::OleDayFromRolledDate(parts.year, parts.month, 1);
  if (!core::IsValidOleDate(first)) return std::numeric_limits<double>::quiet_NaN();
  const double time = core::OleTimeFraction(parts.hour, parts.minute, parts.second);
  return core::OleDateFromLinear(first + (parts.day - 1) + time);
}

DateParts PartsFromSerial(double serial) {
  if (!core::IsValidOleDate(serial)) return {-1, -1, -1, -1, -1, -1};
  const core::OleDateParts parts = core::OleDateBreakDown(serial);
  return {parts.year, parts.month, parts.day, parts.hour, parts.minute, parts.second};
}

std::u16string FormatIsoDate(const DateParts& parts) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", parts.year, parts.month, parts.day,
                parts.hour, parts.minute, parts.second);
  return std::u16string(buffer, buffer + 19);
}

std::optional<DateParts> ParseDateText(std::u16string_view text) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  DateParts parts;
  size_t pos = 0;
  int first = 0;
  if (!ReadNumber(text, pos, 4, first) || pos >= text.size()) return std::nullopt;
  const char16_t separator = text[pos];
  if (separator != u'-' && separator != u'/' && separator != u'.') return std::nullopt;
  if (pos == 4) {  // year first
    parts.year = first;
    ++pos;
    if (!ReadNumber(text, pos, 2, parts.month) || !Expect(text, pos, separator) || !ReadNumber(text, pos, 2, parts.day)) {
      return std::nullopt;
    }
  } else {  // month first, US order
    if (separator != u'/') return std::nullopt;
    parts.month = first;
    ++pos;
    if (!ReadNumber(text, pos, 2, parts.day) || !Expect(text, pos, u'/') || !ReadNumber(text, pos, 4, parts.year)) {
      return std::nullopt;
    }
  }
  if (!IsValidDate(parts.year, parts.month, parts.day) || !ReadTime(text, pos, parts)) return std::nullopt;
  return parts;
}

}  // namespace pelmaris::data
