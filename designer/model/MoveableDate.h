#pragma once
// Date texts of date filters. A fixed date is "yyyymmdd"; a moveable date is a base letter
// (A today, B last Monday, C/D first/last day of this month, E/F first/last day of this
// year), a unit letter (A days, B months, C years), "P" or "M" for the offset's sign and the
// offset's magnitude in upper-case hexadecimal, at least five digits ("%c%c%c%05X").
// An empty date text stands for today.
#include "platform/core/cstring.h"
#include "platform/core/ole_date_time.h"

int GetMoveableDateOffset(const CString& text);
// The date the text stands for today, at midnight (now comes from the injectable clock).
COleDateTime EvaluateMoveableDate(const CString& text);
CString GetDateTextOrToday(const CString& text);
// "%04d%02d%02d"; each part reads -1 for an invalid date.
CString FormatDateYmd(const COleDateTime& date);
CString GetMoveableDateUnitName(int unit);
CString GetMoveableDateBaseName(int base);
// The readable text; with show_current a moveable date adds " (currently: <short date>)".
CString FormatMoveableDate(const CString& text, bool show_current);
// The date literal of a SQL dialect 1 to 6; empty for any other style.
CString FormatSqlDateLiteral(int style, const COleDateTime& date);
// SQLite's literal of a date range's bound. SQLite keeps dates as the text its date functions
// write ("yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss") and compares them as text: a range starts at
// the bare date, which sorts before every time of that day, and ends at the day's midnight
// written out, which neither the bare date nor that midnight passes and every later time does.
CString FormatSqliteDateLiteral(const COleDateTime& date, bool range_end);
