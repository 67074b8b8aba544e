#pragma once
// VBScript's view of OLE serial dates (day 0 is 30 Dec 1899, the fraction is the time of day,
// counting forward from midnight also before day 0). The calendar arithmetic is core's
// (date_serial.h); what is VBScript's own is reading and writing date text.
#include <optional>

#include "platform/core/cstring.h"

namespace pelmaris::script {

struct DateParts {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Serial of a calendar day; month and day may be out of range and roll over (DateSerial).
double SerialFromDate(int year, int month, int day);
double SerialFromTime(int hour, int minute, int second);
// Joins a day serial and a time fraction with the sign rule above.
double JoinDateTime(double day_serial, double time_fraction);
// Parts rounded to the nearest second.
DateParts PartsFromSerial(double serial);
int WeekdayOfSerial(double serial);  // 1 = Sunday, of the serial's day before rounding
// Years 100..9999 are valid dates.
bool IsValidDateSerial(double serial);

// Reads a date and/or time text: ISO (2024-03-15), the locale's short date order
// (3/15/2024), month names (15 March 2024, March 15, 2024), times with AM/PM. Empty when the
// text is not a date. Date literals (#3/4/2024#) always read month first, whatever the locale.
std::optional<double> ParseDateText(const CString& text, bool literal = false);

// The text CStr gives: short date, then the time when it is not midnight; only the time when
// the day is 0.
CString FormatDateGeneral(double serial);
CString FormatDatePicture(double serial, const CString& picture);

}  // namespace pelmaris::script
