#include "platform/script/date_math.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/date_serial.h"
#include "platform/core/locale.h"
#include "platform/core/ole_date_time.h"

namespace pelmaris::script {

double SerialFromDate(int year, int month, int day) { return core::OleDayFromRolledDate(year, month, day); }

double SerialFromTime(int hour, int minute, int second) { return core::OleTimeFraction(hour, minute, second); }

double JoinDateTime(double day_serial, double time_fraction) { return core::OleDateJoin(day_serial, time_fraction); }

DateParts PartsFromSerial(double serial) {
  core::OleDateParts parts = core::OleDateBreakDown(serial);
  return {parts.year, parts.month, parts.day, parts.hour, parts.minute, parts.second};
}

int WeekdayOfSerial(double serial) { return core::OleDayOfWeek(static_cast<std::int64_t>(std::trunc(serial))) + 1; }

bool IsValidDateSerial(double serial) { return core::IsValidOleDate(serial); }

namespace {

struct DateToken {
  enum Kind { Number, Word, Separator } kind;
  std::u16string text;
  int value = 0;
  int digits = 0;
};

std::vector<DateToken> SplitDateText(const std::u16string& text) {
  std::vector<DateToken> tokens;
  std::size_t pos = 0;
  while (pos < text.size()) {
    char16_t ch = text[pos];
    if (ch >= u'0' && ch <= u'9') {
      DateToken token{DateToken::Number, {}, 0, 0};
      while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
        if (token.digits < 9) token.value = token.value * 10 + (text[pos] - u'0');
        ++token.digits;
        token.text.push_back(text[pos++]);
      }
      tokens.push_back(token);
    } else if ((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || ch >= 0xC0) {
      DateToken token{DateToken::Word, {}, 0, 0};
      while (pos < text.size() && ((text[pos] >= u'a' && text[pos] <= u'z') || (text[pos] >= u'A' && text[pos] <= u'Z') || text[pos] >= 0xC0)) {
        char16_t c = text[pos++];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
        token.text.push_back(c);
      }
      tokens.push_back(token);
    } else if (ch == u' ' || ch == u'\t' || ch == u',') {
      ++pos;
    } else {
      tokens.push_back({DateToken::Separator, std::u16string(1, ch), 0, 0});
      ++pos;
    }
  }
  return tokens;
}

// A month's name in either form: alone ("styczeń") or as a date writes it ("17 grudnia").
int MonthFromWord(const std::u16string& word) {
  if (word.size() < 3) return 0;
  const core::Locale& locale = core::Locale::Current();
  const CString text(word);
  for (const auto* names : {&locale.month_names, &locale.month_abbreviations, &locale.month_names_in_dates,
                            &locale.month_abbreviations_in_dates}) {
    for (int idx = 0; idx < 12; ++idx) {
      if (text.CompareNoCase((*names)[idx]) == 0) return idx + 1;
    }
  }
  return 0;
}

// The order of day, month and year in the locale's short date picture, e.g. "mdy".
std::u16string ShortDateOrder() {
  std::u16string order;
  for (char16_t ch : core::Locale::Current().short_date.Str()) {
    char16_t key = ch == u'M' ? u'm' : ch == u'd' ? u'd' : ch == u'y' ? u'y' : 0;
    if (key && order.find(key) == std::u16string::npos) order.push_back(key);
  }
  return order.size() == 3 ? order : u"mdy";
}

// Today's local year, for dates written without one.
int CurrentYear() { return COleDateTime::GetCurrentTime().GetYear(); }

int FullYear(const DateToken& token) {
  if (token.digits <= 2) return token.value < 30 ? 2000 + token.value : 1900 + token.value;
  return token.value;
}

// A date text sorted into its pieces; the numbers are not yet read as day, month or year.
struct DateTextPieces {
  std::vector<DateToken> date_numbers;
  int month_word = 0;  // 1..12 when a month name was given
  int time_values[3] = {0, 0, 0};
  int time_count = 0;
  int pm = -1;  // -1 no marker, 0 AM, 1 PM
  bool has_date = false;
};

bool IsWeekdayName(const CString& word, const core::Locale& locale) {
  for (int day = 0; day < 7; ++day) {
    if (word.CompareNoCase(locale.day_names[day]) == 0 || word.CompareNoCase(locale.day_abbreviations[day]) == 0) return true;
  }
  return false;
}

// Empty when a word or separator has no place in a date.
std::optional<DateTextPieces> SortDateTokens(const std::vector<DateToken>& tokens) {
  const core::Locale& locale = core::Locale::Current();
  DateTextPieces pieces;
  for (std::size_t idx = 0; idx < tokens.size(); ++idx) {
    const DateToken& token = tokens[idx];
    if (token.kind == DateToken::Word) {
      CString word(token.text);
      if (word.CompareNoCase(locale.am_symbol) == 0 || token.text == u"am" || token.text == u"a") {
        pieces.pm = 0;
      } else if (word.CompareNoCase(locale.pm_symbol) == 0 || token.text == u"pm" || token.text == u"p") {
        pieces.pm = 1;
      } else if (int month = MonthFromWord(token.text)) {
        if (pieces.month_word) return std::nullopt;
        pieces.month_word = month;
        pieces.has_date = true;
      } else if (!IsWeekdayName(word, locale)) {
        return std::nullopt;
      }
      continue;
    }
    if (token.kind == DateToken::Separator) {
      if (token.text != u"/" && token.text != u"-" && token.text != u"." && token.text != u":") return std::nullopt;
      continue;
    }
    bool time_next = idx + 1 < tokens.size() && tokens[idx + 1].kind == DateToken::Separator && tokens[idx + 1].text == u":";
    bool time_prev = idx > 0 && tokens[idx - 1].kind == DateToken::Separator && tokens[idx - 1].text == u":";
    if (time_next || time_prev) {
      if (pieces.time_count >= 3) return std::nullopt;
      pieces.time_values[pieces.time_count++] = token.value;
    } else {
      pieces.date_numbers.push_back(token);
      pieces.has_date = true;
    }
  }
  return pieces;
}

struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// Reads the numbers as day, month and year (by a month name, a leading 4-digit year or the
// locale's order); empty when their count does not fit. The date is not checked here.
std::optional<CalendarDate> ResolveDate(const DateTextPieces& pieces, bool literal) {
  const std::vector<DateToken>& numbers = pieces.date_numbers;
  CalendarDate date;
  if (pieces.month_word) {
    date.month = pieces.month_word;
    if (numbers.size() == 2) {
      bool year_first = numbers[0].digits > 2;
      date.day = year_first ? numbers[1].value : numbers[0].value;
      date.year = FullYear(year_first ? numbers[0] : numbers[1]);
    } else if (numbers.size() == 1) {
      date.day = numbers[0].value;
      date.year = CurrentYear();
    } else {
      return std::nullopt;
    }
    return date;
  }
  if (numbers.empty()) return date;
  if (numbers.size() == 1 || numbers.size() > 3) return std::nullopt;
  if (numbers.size() == 3 && numbers[0].digits > 2) return CalendarDate{numbers[0].value, numbers[1].value, numbers[2].value};
  std::u16string order = literal ? u"mdy" : ShortDateOrder();
  if (numbers.size() == 2) {
    bool month_first = order.find(u'm') < order.find(u'd');
    date.month = month_first ? numbers[0].value : numbers[1].value;
    date.day = month_first ? numbers[1].value : numbers[0].value;
    date.year = CurrentYear();
    return date;
  }
  for (int idx = 0; idx < 3; ++idx) {
    if (order[idx] == u'm') date.month = numbers[idx].value;
    if (order[idx] == u'd') date.day = numbers[idx].value;
    if (order[idx] == u'y') date.year = FullYear(numbers[idx]);
  }
  // A month above 12 with a plausible day swaps, as the system's parser does.
  if (date.month > 12 && date.day <= 12) std::swap(date.month, date.day);
  return date;
}

// The time fraction of the pieces; empty when the hour, minute or second is out of range.
std::optional<double> ResolveTime(const DateTextPieces& pieces) {
  int hour = pieces.time_values[0];
  if (pieces.pm >= 0) {
    if (hour > 12 || pieces.time_count == 0) return std::nullopt;
    if (pieces.pm == 1 && hour < 12) hour += 12;
    if (pieces.pm == 0 && hour == 12) hour = 0;
  }
  if (hour > 23 || pieces.time_values[1] > 59 || pieces.time_values[2] > 59) return std::nullopt;
  return SerialFromTime(hour, pieces.time_values[1], pieces.time_values[2]);
}

}  // namespace

std::optional<double> ParseDateText(const CString& input, bool literal) {
  std::vector<DateToken> tokens = SplitDateText(input.Str());
  if (tokens.empty()) return std::nullopt;
  std::optional<DateTextPieces> pieces = SortDateTokens(tokens);
  if (!pieces) return std::nullopt;
  std::optional<CalendarDate> date = ResolveDate(*pieces, literal);
  if (!date) return std::nullopt;
  double result = 0;
  if (pieces->has_date) {
    if (!core::IsValidCalendarDate(date->year, date->month, date->day)) return std::nullopt;
    result = SerialFromDate(date->year, date->month, date->day);
  } else if (pieces->time_count == 0) {
    return std::nullopt;
  }
  if (pieces->time_count == 0 && pieces->pm < 0) return result;
  std::optional<double> time = ResolveTime(*pieces);
  if (!time) return std::nullopt;
  return JoinDateTime(result, *time);
}

CString FormatDatePicture(double serial, const CString& picture) {
  DateParts parts = PartsFromSerial(serial);
  COleDateTime date(parts.year, parts.month, parts.day, parts.hour, parts.minute, parts.second);
  return core::Locale::Current().FormatDateTime(date, picture);
}

// Day 0 is no date: the language prints its midnight as a time, as it prints its noon.
CString FormatDateGeneral(double serial) {
  const bool day_zero = IsValidDateSerial(serial) && core::OleDateBreakDown(serial).serial_day == 0;
  return COleDateTime(serial).Format(day_zero ? VAR_TIMEVALUEONLY : 0);
}

}  // namespace pelmaris::script
