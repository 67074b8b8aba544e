#pragma once
// Dates as the data layer exchanges them: OLE serial days (day 0 = 30 Dec 1899, the time as
// the fraction of a day, negative serials counting days back with a positive fraction).
#include <optional>
#include <string>
#include <string_view>

namespace pelmaris::data {

struct DateParts {
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};

// Months and days outside their range roll over as VBScript's DateSerial does (month 13 is
// January of the next year, day 0 the last day of the month before). NaN when that month lies
// outside the years 100..9999.
double SerialFromParts(const DateParts& parts);
// Parts rounded to the nearest second; -1 in every part when the serial is not a valid date.
DateParts PartsFromSerial(double serial);
bool IsValidDate(int year, int month, int day);

// "YYYY-MM-DD HH:MM:SS": the form dates take inside the SQL engine, where it sorts right.
std::u16string FormatIsoDate(const DateParts& parts);
// The forms found in text files: ISO ("2004-05-03", optionally with "T" or a blank and a
// time), "2004/05/03", and US "5/3/2004" with an optional time and AM/PM.
std::optional<DateParts> ParseDateText(std::u16string_view text);

}  // namespace pelmaris::data
