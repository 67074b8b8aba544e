#include "platform/data/ole_date.h"

#include <cmath>
#include <cstdio>

#include "platform/core/ole_date_time.h"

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

bool IsValidDate(int year, int month, int day) {
  return !std::isnan(core::OleDateFromParts(year, month, day, 0, 0, 0));
}

double SerialFromParts(const DateParts& parts) {
  int year = parts.year + (parts.month - 1) / 12;
  int month = (parts.month - 1) % 12;
  if (month < 0) {
    month += 12;
    --year;
  }
  // Day 1 of the month is always valid; the days beyond are counted on the linear scale.
  const double first = core::OleDateFromParts(year, month + 1, 1, 0, 0, 0);
  const double time = (parts.hour * 3600.0 + parts.minute * 60.0 + parts.second) / 86400.0;
  return core::OleDateFromLinear(core::OleDateToLinear(first) + (parts.day - 1) + time);
}

DateParts PartsFromSerial(double serial) {
  const COleDateTime date(serial);
  return {date.GetYear(), date.GetMonth(), date.GetDay(), date.GetHour(), date.GetMinute(), date.GetSecond()};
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
