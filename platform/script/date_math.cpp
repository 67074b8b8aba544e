#include "platform/script/date_math.h"

#include <cmath>
#include <cstdint>
#include <ctime>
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

int MonthFromWord(const std::u16string& word) {
  const core::Locale& locale = core::Locale::Current();
  for (int idx = 0; idx < 12; ++idx) {
    CString full = locale.month_names[idx];
    CString shortname = locale.month_abbreviations[idx];
    if (word.size() >= 3 && (CString(word).CompareNoCase(full) == 0 || CString(word).CompareNoCase(shortname) == 0)) return idx + 1;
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

// The year of today by the system clock (UTC), for dates written without one.
int CurrentYear() { return PartsFromSerial(static_cast<double>(std::time(nullptr) / 86400 + 25569)).year; }

int FullYear(const DateToken& token) {
  if (token.digits <= 2) return token.value < 30 ? 2000 + token.value : 1900 + token.value;
  return token.value;
}

}  // namespace

std::optional<double> ParseDateText(const CString& input, bool literal) {
  std::vector<DateToken> tokens = SplitDateText(input.Str());
  if (tokens.empty()) return std::nullopt;
  const core::Locale& locale = core::Locale::Current();
  std::vector<DateToken> date_numbers;
  int month_word = 0;
  int time_values[3] = {0, 0, 0};
  int time_count = 0;
  int pm = -1;
  bool has_date = false;
  for (std::size_t idx = 0; idx < tokens.size(); ++idx) {
    const DateToken& token = tokens[idx];
    if (token.kind == DateToken::Word) {
      if (CString(token.text).CompareNoCase(locale.am_symbol) == 0 || token.text == u"am" || token.text == u"a") {
        pm = 0;
      } else if (CString(token.text).CompareNoCase(locale.pm_symbol) == 0 || token.text == u"pm" || token.text == u"p") {
        pm = 1;
      } else if (int month = MonthFromWord(token.text)) {
        if (month_word) return std::nullopt;
        month_word = month;
        has_date = true;
      } else {
        bool weekday = false;
        for (int day = 0; day < 7; ++day) {
          if (CString(token.text).CompareNoCase(locale.day_names[day]) == 0 || CString(token.text).CompareNoCase(locale.day_abbreviations[day]) == 0) weekday = true;
        }
        if (!weekday) return std::nullopt;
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
      if (time_count >= 3) return std::nullopt;
      time_values[time_count++] = token.value;
    } else {
      date_numbers.push_back(token);
      has_date = true;
    }
  }
  int year = 0, month = 0, day = 0;
  if (month_word) {
    month = month_word;
    if (date_numbers.size() == 2) {
      bool year_first = date_numbers[0].digits > 2;
      day = year_first ? date_numbers[1].value : date_numbers[0].value;
      year = FullYear(year_first ? date_numbers[0] : date_numbers[1]);
    } else if (date_numbers.size() == 1) {
      day = date_numbers[0].value;
      year = CurrentYear();
    } else {
      return std::nullopt;
    }
  } else if (date_numbers.size() == 3) {
    if (date_numbers[0].digits > 2) {
      year = date_numbers[0].value;
      month = date_numbers[1].value;
      day = date_numbers[2].value;
    } else {
      std::u16string order = literal ? u"mdy" : ShortDateOrder();
      for (int idx = 0; idx < 3; ++idx) {
        if (order[idx] == u'm') month = date_numbers[idx].value;
        if (order[idx] == u'd') day = date_numbers[idx].value;
        if (order[idx] == u'y') year = FullYear(date_numbers[idx]);
      }
      // A month above 12 with a plausible day swaps, as the system's parser does.
      if (month > 12 && day <= 12) std::swap(month, day);
    }
  } else if (date_numbers.size() == 2) {
    std::u16string order = literal ? u"mdy" : ShortDateOrder();
    bool month_first = order.find(u'm') < order.find(u'd');
    month = month_first ? date_numbers[0].value : date_numbers[1].value;
    day = month_first ? date_numbers[1].value : date_numbers[0].value;
    year = CurrentYear();
  } else if (!date_numbers.empty()) {
    return std::nullopt;
  }
  double result = 0;
  if (has_date) {
    if (!core::IsValidCalendarDate(year, month, day)) return std::nullopt;
    result = SerialFromDate(year, month, day);
  } else if (time_count == 0) {
    return std::nullopt;
  }
  if (time_count > 0 || pm >= 0) {
    int hour = time_values[0];
    if (pm >= 0) {
      if (hour > 12 || (time_count == 0)) return std::nullopt;
      if (pm == 1 && hour < 12) hour += 12;
      if (pm == 0 && hour == 12) hour = 0;
    }
    if (hour > 23 || time_values[1] > 59 || time_values[2] > 59) return std::nullopt;
    result = JoinDateTime(result, SerialFromTime(hour, time_values[1], time_values[2]));
  }
  return result;
}

CString FormatDatePicture(double serial, const CString& picture) {
  DateParts parts = PartsFromSerial(serial);
  COleDateTime date(parts.year, parts.month, parts.day, parts.hour, parts.minute, parts.second);
  return core::Locale::Current().FormatDateTime(date, picture);
}

CString FormatDateGeneral(double serial) { return COleDateTime(serial).Format(); }

}  // namespace pelmaris::script
