#include "designer/model/MoveableDate.h"

#include "platform/core/locale.h"

namespace {

bool IsMoveable(const CString& text) { return !text.IsEmpty() && text[0] >= u'A' && text[0] <= u'Z'; }

int HexDigitValue(char16_t ch) {
  if (ch >= u'0' && ch <= u'9') return ch - u'0';
  if (ch >= u'A' && ch <= u'F') return ch - u'A' + 10;
  if (ch >= u'a' && ch <= u'f') return ch - u'a' + 10;
  return -1;
}

COleDateTime Midnight(int year, int month, int day) { return COleDateTime(year, month, day, 0, 0, 0); }

COleDateTime AddDays(const COleDateTime& date, int days) { return date + COleDateTimeSpan(static_cast<double>(days)); }

// The base date of the letter, at midnight of the day it names.
COleDateTime BaseDate(char16_t letter, const COleDateTime& now) {
  const COleDateTime today = Midnight(now.GetYear(), now.GetMonth(), now.GetDay());
  switch (letter) {
    case u'A': return today;
    case u'B': {
      COleDateTime day = today;
      while (day.GetDayOfWeek() != 2) day = AddDays(day, -1);  // 2 = Monday
      return day;
    }
    case u'C': return Midnight(now.GetYear(), now.GetMonth(), 1);
    case u'D': {
      COleDateTime day = today;
      while (AddDays(day, 1).GetMonth() == now.GetMonth()) day = AddDays(day, 1);
      return day;
    }
    case u'E': return Midnight(now.GetYear(), 1, 1);
    case u'F': return Midnight(now.GetYear(), 12, 31);
    default: return COleDateTime(0.0);
  }
}

// day in year/month, lowered until the date exists (31 -> 30 -> 29 -> 28).
COleDateTime ClampedDate(int year, int month, int day) {
  COleDateTime date = Midnight(year, month, day);
  while (date.GetStatus() != COleDateTime::valid && day > 1) date = Midnight(year, month, --day);
  return date;
}

COleDateTime AddMonths(const COleDateTime& base, int months, bool month_end) {
  int year = base.GetYear();
  int month = base.GetMonth();
  for (int step = 0; step < (months < 0 ? -months : months); ++step) {
    month += months < 0 ? -1 : 1;
    if (month > 12) {
      month = 1;
      ++year;
    } else if (month < 1) {
      month = 12;
      --year;
    }
  }
  return ClampedDate(year, month, month_end ? 31 : base.GetDay());
}

}  // namespace

int GetMoveableDateOffset(const CString& text) {
  long long magnitude = 0;
  for (int pos = 3; pos < text.GetLength(); ++pos) {
    const int digit = HexDigitValue(text[pos]);
    if (digit < 0) break;
    magnitude = magnitude * 16 + digit;
    if (magnitude > 0x7FFFFFFF) magnitude = 0x7FFFFFFF;  // keeps a damaged text in range
  }
  const int offset = static_cast<int>(magnitude);
  return text.GetLength() > 2 && text[2] == u'M' ? -offset : offset;
}

COleDateTime EvaluateMoveableDate(const CString& text) {
  if (!IsMoveable(text)) {
    return Midnight(_wtoi(text.Left(4)), _wtoi(text.Mid(4, 2)), _wtoi(text.Mid(6, 2)));
  }
  const COleDateTime now = COleDateTime::GetCurrentTime();
  const char16_t base_letter = text[0];
  COleDateTime date = BaseDate(base_letter, now);
  const int offset = GetMoveableDateOffset(text);
  const char16_t unit = text.GetLength() > 1 ? text[1] : u'\0';
  if (unit == u'A') {
    date = AddDays(date, offset);
  } else if (unit == u'B') {
    date = AddMonths(date, offset, base_letter == u'D' || base_letter == u'F');
  } else if (unit == u'C') {
    date = ClampedDate(date.GetYear() + offset, date.GetMonth(), date.GetDay());
  }
  return Midnight(date.GetYear(), date.GetMonth(), date.GetDay());
}

CString GetDateTextOrToday(const CString& text) {
  if (!text.IsEmpty()) return text;
  return FormatDateYmd(COleDateTime::GetCurrentTime());
}

CString FormatDateYmd(const COleDateTime& date) {
  CString text;
  text.Format(u"%04d%02d%02d", date.GetYear(), date.GetMonth(), date.GetDay());
  return text;
}

CString GetMoveableDateUnitName(int unit) {
  static const char16_t* const kNames[] = {u"Days", u"Months", u"Years"};
  return unit >= 0 && unit < 3 ? CString(kNames[unit]) : CString(u"unknown");
}

CString GetMoveableDateBaseName(int base) {
  static const char16_t* const kNames[] = {u"Today",
                                           u"Last Monday",
                                           u"First day of current month",
                                           u"Last day of current month",
                                           u"First day of current year",
                                           u"Last day of current year"};
  return base >= 0 && base < 6 ? CString(kNames[base]) : CString(u"unknown");
}

CString FormatMoveableDate(const CString& text, bool show_current) {
  const auto& locale = pelmaris::core::Locale::Current();
  if (!IsMoveable(text)) return locale.FormatShortDate(EvaluateMoveableDate(text));
  CString readable = GetMoveableDateBaseName(text[0] - u'A');
  const int offset = GetMoveableDateOffset(text);
  if (offset != 0) {
    const int unit = text.GetLength() > 1 ? text[1] - u'A' : -1;
    readable.AppendFormat(u"%s%d %s", offset > 0 ? u" + " : u" - ", offset > 0 ? offset : -offset,
                          GetMoveableDateUnitName(unit));
  }
  if (show_current) {
    readable += u" (currently: " + locale.FormatShortDate(EvaluateMoveableDate(text)) + u")";
  }
  return readable;
}

CString FormatSqlDateLiteral(int style, const COleDateTime& date) {
  const int year = date.GetYear();
  const int month = date.GetMonth();
  const int day = date.GetDay();
  CString literal;
  switch (style) {
    case 1: literal.Format(u"STR_TO_DATE('%02d/%02d/%d','%%m/%%d/%%Y')", month, day, year); break;
    case 2: literal.Format(u"TO_DATE('%02d/%02d/%d','MM/DD/YYYY')", month, day, year); break;
    case 3: literal.Format(u"CONVERT(datetime,'%02d/%02d/%d',101)", month, day, year); break;
    case 4: literal.Format(u"DATE('%d-%02d-%02d')", year, month, day); break;
    case 5: literal.Format(u"TO_DATE('%02d/%02d/%d','%%m/%%d/%%Y')", month, day, year); break;
    case 6: literal.Format(u"DATESERIAL(%d,%d,%d)", year, month, day); break;
    default: break;
  }
  return literal;
}

CString FormatSqliteDateLiteral(const COleDateTime& date, bool range_end) {
  CString literal;
  literal.Format(range_end ? u"'%04d-%02d-%02d 00:00:00'" : u"'%04d-%02d-%02d'", date.GetYear(), date.GetMonth(),
                 date.GetDay());
  return literal;
}
