// Date and time built-ins.
#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/core/clock.h"
#include "platform/core/locale.h"
#include "platform/core/ole_date_time.h"
#include "platform/script/builtin_impl.h"
#include "platform/script/date_math.h"

namespace pelmaris::script::builtin {
namespace {

double NowSerial() { return COleDateTime::GetCurrentTime().m_dt; }

Variant DateResult(double serial) {
  if (!IsValidDateSerial(serial)) Throw(errors::kInvalidCall);
  return Variant::Date(serial);
}

double DayNumber(const DateParts& parts) { return SerialFromDate(parts.year, parts.month, parts.day); }

int FirstDayArg(BuiltinArgs args, std::size_t index) {
  std::int32_t day = LongArg(args, index, 1);
  if (day < 0 || day > 7) Throw(errors::kInvalidCall);
  return day == 0 ? 1 : day;
}

int WeekdayFrom(double serial, int first_day) { return (WeekdayOfSerial(serial) - first_day + 7) % 7 + 1; }

CString Interval(const Variant& value) {
  CString text = ToStr(value);
  text.MakeLower();
  return text;
}

// Week of the year (1-based) by the first day of the week and the first-week rule.
int WeekOfYear(double serial, int first_day, int first_week) {
  DateParts parts = PartsFromSerial(serial);
  double day = DayNumber(parts);
  auto week_one_start = [&](int year) {
    double jan1 = SerialFromDate(year, 1, 1);
    double start = jan1 - (WeekdayFrom(jan1, first_day) - 1);
    int days_in_first = 7 - (WeekdayFrom(jan1, first_day) - 1);
    if (first_week == 2 && days_in_first < 4) start += 7;
    if (first_week == 3 && days_in_first < 7) start += 7;
    return start;
  };
  double start = week_one_start(parts.year);
  if (day < start) start = week_one_start(parts.year - 1);
  return static_cast<int>((day - start) / 7) + 1;
}

Variant FnNow(Frame&, BuiltinArgs) { return Variant::Date(NowSerial()); }
Variant FnDate(Frame&, BuiltinArgs) { return Variant::Date(std::floor(NowSerial())); }
Variant FnTime(Frame&, BuiltinArgs) {
  double now = NowSerial();
  return Variant::Date(now - std::floor(now));
}
Variant FnTimer(Frame&, BuiltinArgs) {
  auto now = core::CurrentClock().Now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return Variant(static_cast<float>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + millis / 1000.0));
}

Variant FnDateSerial(Frame&, BuiltinArgs args) {
  if (AnyNull(args, 3)) Throw(errors::kInvalidNull);
  std::int32_t year = ToInteger(*args[0]);
  if (year >= 0 && year < 30) year += 2000;
  else if (year >= 30 && year < 100) year += 1900;
  return DateResult(SerialFromDate(year, ToInteger(*args[1]), ToInteger(*args[2])));
}

Variant FnTimeSerial(Frame&, BuiltinArgs args) {
  if (AnyNull(args, 3)) Throw(errors::kInvalidNull);
  double total = ToInteger(*args[0]) * 3600.0 + ToInteger(*args[1]) * 60.0 + ToInteger(*args[2]);
  double days = total / 86400.0;
  // Negative times before midnight count back from day 0 as the date type defines.
  if (days < 0) {
    double whole = std::floor(days);
    return DateResult(JoinDateTime(whole, days - whole));
  }
  return DateResult(days);
}

Variant FnDateValue(Frame&, BuiltinArgs args) {
  if (args[0]->IsNull()) return Variant::Null();
  return Variant::Date(std::trunc(ToDate(*args[0])));
}

Variant FnTimeValue(Frame&, BuiltinArgs args) {
  if (args[0]->IsNull()) return Variant::Null();
  double serial = ToDate(*args[0]);
  return Variant::Date(std::fabs(serial - std::trunc(serial)));
}

Variant Part(BuiltinArgs args, int DateParts::*member) {
  if (args[0]->IsNull()) return Variant::Null();
  DateParts parts = PartsFromSerial(ToDate(*args[0]));
  return Variant(static_cast<std::int16_t>(parts.*member));
}
Variant FnYear(Frame&, BuiltinArgs args) { return Part(args, &DateParts::year); }
Variant FnMonth(Frame&, BuiltinArgs args) { return Part(args, &DateParts::month); }
Variant FnDay(Frame&, BuiltinArgs args) { return Part(args, &DateParts::day); }
Variant FnHour(Frame&, BuiltinArgs args) { return Part(args, &DateParts::hour); }
Variant FnMinute(Frame&, BuiltinArgs args) { return Part(args, &DateParts::minute); }
Variant FnSecond(Frame&, BuiltinArgs args) { return Part(args, &DateParts::second); }

Variant FnWeekday(Frame&, BuiltinArgs args) {
  if (args[0]->IsNull()) return Variant::Null();
  return Variant(static_cast<std::int16_t>(WeekdayFrom(ToDate(*args[0]), FirstDayArg(args, 1))));
}

Variant FnWeekdayName(Frame&, BuiltinArgs args) {
  std::int32_t day = ToLong(*args[0]);
  if (day < 1 || day > 7) Throw(errors::kInvalidCall);
  bool abbreviate = Arg(args, 1) && ToBool(*Arg(args, 1));
  int first = FirstDayArg(args, 2);
  int index = (day - 1 + first - 1) % 7;
  const core::Locale& locale = core::Locale::Current();
  return Variant(abbreviate ? locale.day_abbreviations[index] : locale.day_names[index]);
}

Variant FnMonthName(Frame&, BuiltinArgs args) {
  std::int32_t month = ToLong(*args[0]);
  if (month < 1 || month > 12) Throw(errors::kInvalidCall);
  bool abbreviate = Arg(args, 1) && ToBool(*Arg(args, 1));
  const core::Locale& locale = core::Locale::Current();
  return Variant(abbreviate ? locale.month_abbreviations[month - 1] : locale.month_names[month - 1]);
}

double AddMonths(double serial, long long months) {
  DateParts parts = PartsFromSerial(serial);
  long long total = static_cast<long long>(parts.year) * 12 + (parts.month - 1) + months;
  int year = static_cast<int>(total / 12);
  int month = static_cast<int>(total % 12) + 1;
  if (year < 100 || year > 9999) Throw(errors::kInvalidCall);
  double first_next = SerialFromDate(year, month + 1, 1);
  int last_day = static_cast<int>(first_next - SerialFromDate(year, month, 1));
  double day = SerialFromDate(year, month, std::min(parts.day, last_day));
  return JoinDateTime(day, SerialFromTime(parts.hour, parts.minute, parts.second));
}

double AddSeconds(double serial, double seconds) {
  DateParts parts = PartsFromSerial(serial);
  double total = DayNumber(parts) * 86400.0 + parts.hour * 3600.0 + parts.minute * 60.0 + parts.second + seconds;
  double day = std::floor(total / 86400.0);
  return JoinDateTime(day, (total - day * 86400.0) / 86400.0);
}

Variant FnDateAdd(Frame&, BuiltinArgs args) {
  if (args[1]->IsNull() || args[2]->IsNull()) return Variant::Null();
  CString interval = Interval(*args[0]);
  double number = std::trunc(ToDouble(*args[1]));
  double serial = ToDate(*args[2]);
  if (std::fabs(number) > 1e10) Throw(errors::kInvalidCall);
  long long count = static_cast<long long>(number);
  if (interval == CString(u"yyyy")) return DateResult(AddMonths(serial, count * 12));
  if (interval == CString(u"q")) return DateResult(AddMonths(serial, count * 3));
  if (interval == CString(u"m")) return DateResult(AddMonths(serial, count));
  if (interval == CString(u"d") || interval == CString(u"y") || interval == CString(u"w")) return DateResult(AddSeconds(serial, number * 86400));
  if (interval == CString(u"ww")) return DateResult(AddSeconds(serial, number * 7 * 86400));
  if (interval == CString(u"h")) return DateResult(AddSeconds(serial, number * 3600));
  if (interval == CString(u"n")) return DateResult(AddSeconds(serial, number * 60));
  if (interval == CString(u"s")) return DateResult(AddSeconds(serial, number));
  Throw(errors::kInvalidCall);
}

long long FloorDiv(long long value, long long divisor) {
  long long quotient = value / divisor;
  if ((value % divisor != 0) && ((value < 0) != (divisor < 0))) --quotient;
  return quotient;
}

Variant FnDateDiff(Frame&, BuiltinArgs args) {
  if (args[1]->IsNull() || args[2]->IsNull()) return Variant::Null();
  CString interval = Interval(*args[0]);
  DateParts a = PartsFromSerial(ToDate(*args[1]));
  DateParts b = PartsFromSerial(ToDate(*args[2]));
  int first_day = FirstDayArg(args, 3);
  long long day_a = static_cast<long long>(DayNumber(a));
  long long day_b = static_cast<long long>(DayNumber(b));
  long long seconds_a = day_a * 86400 + a.hour * 3600 + a.minute * 60 + a.second;
  long long seconds_b = day_b * 86400 + b.hour * 3600 + b.minute * 60 + b.second;
  long long result;
  if (interval == CString(u"yyyy")) result = b.year - a.year;
  else if (interval == CString(u"q")) result = (b.year * 4 + (b.month - 1) / 3) - (a.year * 4 + (a.month - 1) / 3);
  else if (interval == CString(u"m")) result = (b.year * 12 + b.month) - (a.year * 12 + a.month);
  else if (interval == CString(u"d") || interval == CString(u"y")) result = day_b - day_a;
  else if (interval == CString(u"w")) result = (day_b - day_a) / 7;
  else if (interval == CString(u"ww")) {
    long long start_a = day_a - (WeekdayFrom(static_cast<double>(day_a), first_day) - 1);
    long long start_b = day_b - (WeekdayFrom(static_cast<double>(day_b), first_day) - 1);
    result = (start_b - start_a) / 7;
  } else if (interval == CString(u"h")) result = FloorDiv(seconds_b, 3600) - FloorDiv(seconds_a, 3600);
  else if (interval == CString(u"n")) result = FloorDiv(seconds_b, 60) - FloorDiv(seconds_a, 60);
  else if (interval == CString(u"s")) result = seconds_b - seconds_a;
  else Throw(errors::kInvalidCall);
  return NarrowInteger(result, VarType::I4);
}

Variant FnDatePart(Frame&, BuiltinArgs args) {
  if (args[1]->IsNull()) return Variant::Null();
  CString interval = Interval(*args[0]);
  double serial = ToDate(*args[1]);
  DateParts parts = PartsFromSerial(serial);
  int first_day = FirstDayArg(args, 2);
  std::int32_t first_week = LongArg(args, 3, 1);
  if (first_week < 0 || first_week > 3) Throw(errors::kInvalidCall);
  if (first_week == 0) first_week = 1;
  int value;
  if (interval == CString(u"yyyy")) value = parts.year;
  else if (interval == CString(u"q")) value = (parts.month - 1) / 3 + 1;
  else if (interval == CString(u"m")) value = parts.month;
  else if (interval == CString(u"y")) value = static_cast<int>(DayNumber(parts) - SerialFromDate(parts.year, 1, 1)) + 1;
  else if (interval == CString(u"d")) value = parts.day;
  else if (interval == CString(u"w")) value = WeekdayFrom(DayNumber(parts), first_day);
  else if (interval == CString(u"ww")) value = WeekOfYear(serial, first_day, first_week);
  else if (interval == CString(u"h")) value = parts.hour;
  else if (interval == CString(u"n")) value = parts.minute;
  else if (interval == CString(u"s")) value = parts.second;
  else Throw(errors::kInvalidCall);
  return Variant(value);
}

Variant FnFormatDateTime(Frame&, BuiltinArgs args) {
  if (args[0]->IsNull()) Throw(errors::kInvalidNull);
  double serial = ToDate(*args[0]);
  std::int32_t format = LongArg(args, 1, 0);
  const core::Locale& locale = core::Locale::Current();
  switch (format) {
    case 0: return Variant(FormatDateGeneral(serial));
    case 1: return Variant(FormatDatePicture(serial, locale.long_date));
    case 2: return Variant(FormatDatePicture(serial, locale.short_date));
    case 3: return Variant(FormatDatePicture(serial, locale.time_format));
    case 4: return Variant(FormatDatePicture(serial, u"HH:mm"));
    default: Throw(errors::kInvalidCall);
  }
}

}  // namespace

void AddDateFunctions(std::vector<BuiltinFunction>& table) {
  const BuiltinFunction functions[] = {
      {u"now", FnNow, 0, 0}, {u"date", FnDate, 0, 0}, {u"time", FnTime, 0, 0}, {u"timer", FnTimer, 0, 0},
      {u"dateserial", FnDateSerial, 3, 3}, {u"timeserial", FnTimeSerial, 3, 3},
      {u"datevalue", FnDateValue, 1, 1}, {u"timevalue", FnTimeValue, 1, 1},
      {u"year", FnYear, 1, 1}, {u"month", FnMonth, 1, 1}, {u"day", FnDay, 1, 1},
      {u"hour", FnHour, 1, 1}, {u"minute", FnMinute, 1, 1}, {u"second", FnSecond, 1, 1},
      {u"weekday", FnWeekday, 1, 2}, {u"weekdayname", FnWeekdayName, 1, 3}, {u"monthname", FnMonthName, 1, 2},
      {u"dateadd", FnDateAdd, 3, 3}, {u"datediff", FnDateDiff, 3, 5}, {u"datepart", FnDatePart, 2, 4},
      {u"formatdatetime", FnFormatDateTime, 1, 2},
  };
  table.insert(table.end(), std::begin(functions), std::end(functions));
}

}  // namespace pelmaris::script::builtin
