#include "platform/core/locale.h"

#include <langinfo.h>
#include <clocale>

#include <atomic>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/ole_date_time.h"

namespace pelmaris::core {
namespace {

std::atomic<const Locale*> installed_locale{nullptr};

// The locale name the C library would use for a category.
std::string LocaleNameFor(const char* category_variable) {
  for (const char* variable : {"LC_ALL", category_variable, "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

bool IsPosixName(std::string_view name) { return name == "C" || name == "POSIX" || name.starts_with("C."); }

// An installed non-POSIX locale for one category, freed on scope exit.
class CategoryLocale {
 public:
  CategoryLocale(int mask, const char* category_variable) {
    std::string name = LocaleNameFor(category_variable);
    if (!IsPosixName(name)) handle_ = newlocale(mask, name.c_str(), nullptr);
  }
  ~CategoryLocale() {
    if (handle_ != nullptr) freelocale(handle_);
  }
  CategoryLocale(const CategoryLocale&) = delete;
  CategoryLocale& operator=(const CategoryLocale&) = delete;

  explicit operator bool() const { return handle_ != nullptr; }
  CString Text(nl_item item) const { return CString(nl_langinfo_l(item, handle_)); }
  std::string Bytes(nl_item item) const { return nl_langinfo_l(item, handle_); }

 private:
  locale_t handle_ = nullptr;
};

// Picture letters that must be quoted when they stand for themselves.
bool IsPictureLetter(char ch) { return std::string_view("dMyhHmstg'").find(ch) != std::string_view::npos; }

void AppendLiteral(std::string& picture, std::string_view text) {
  bool needs_quotes = false;
  for (char ch : text) needs_quotes = needs_quotes || IsPictureLetter(ch);
  if (!needs_quotes) {
    picture += text;
    return;
  }
  picture += '\'';
  for (char ch : text) picture += ch == '\'' ? std::string("''") : std::string(1, ch);
  picture += '\'';
}

// "%-d" (glibc's no-padding flag) gives the one-letter picture.
std::string_view PictureOfCode(char code, bool no_padding) {
  switch (code) {
    case 'd': return no_padding ? "d" : "dd";
    case 'e': return "d";
    case 'm': return no_padding ? "M" : "MM";
    case 'y': return "yy";
    case 'Y': case 'G': return "yyyy";
    case 'b': case 'h': return "MMM";
    case 'B': return "MMMM";
    case 'a': return "ddd";
    case 'A': return "dddd";
    case 'H': return no_padding ? "H" : "HH";
    case 'k': return "H";
    case 'I': return no_padding ? "h" : "hh";
    case 'l': return "h";
    case 'M': return no_padding ? "m" : "mm";
    case 'S': return no_padding ? "s" : "ss";
    case 'p': case 'P': return "tt";
    default: return {};  // zone names and unknown codes have no picture
  }
}

// Composite codes, spelled out.
std::string_view ExpansionOfCode(char code) {
  switch (code) {
    case 'D': return "%m/%d/%y";
    case 'F': return "%Y-%m-%d";
    case 'R': return "%H:%M";
    case 'T': return "%H:%M:%S";
    case 'r': return "%I:%M:%S %p";
    default: return {};
  }
}

// The first character between two fields of a picture: "M/d/yyyy" gives "/".
CString FirstSeparator(const CString& picture) {
  const std::u16string& text = picture.Str();
  std::size_t letter = text.find_first_of(u"dMyhHms");
  if (letter == std::u16string::npos) return CString();
  std::size_t separator = text.find_first_not_of(text[letter], letter);
  if (separator == std::u16string::npos) return CString();
  return CString(text[separator] == u'\'' && separator + 1 < text.size() ? text[separator + 1] : text[separator]);
}

// Long date in the order the short date uses; the C library has no long date format.
CString LongDateFor(const CString& short_date) {
  const std::u16string& text = short_date.Str();
  std::size_t day = text.find(u'd');
  std::size_t month = text.find(u'M');
  std::size_t year = text.find(u'y');
  if (year < month && year < day) return u"yyyy MMMM d, dddd";
  if (day < month) return u"dddd, d MMMM yyyy";
  return u"dddd, MMMM d, yyyy";
}

void ReadNumbers(Locale& locale) {
  CategoryLocale numeric(LC_NUMERIC_MASK, "LC_NUMERIC");
  if (!numeric) return;
  locale.decimal_symbol = numeric.Text(RADIXCHAR);
  CString thousands = numeric.Text(THOUSEP);
  // Some locales group without a symbol; a visible one that differs from the decimal symbol is kept.
  if (thousands.IsEmpty()) thousands = locale.decimal_symbol == u"," ? u"." : u",";
  locale.thousands_symbol = thousands;
}

void ReadCurrency(Locale& locale) {
  CategoryLocale monetary(LC_MONETARY_MASK, "LC_MONETARY");
  if (!monetary) return;
  // The first character tells where the symbol goes (-, + or . for the decimal point).
  std::string symbol = monetary.Bytes(CRNCYSTR);
  if (!symbol.empty()) locale.currency_symbol = CString(symbol.substr(1));
}

void ReadDatesAndTimes(Locale& locale) {
  CategoryLocale time(LC_TIME_MASK, "LC_TIME");
  if (!time) return;
  std::string time_format = time.Bytes(T_FMT);
  if (time_format == "%r") time_format = time.Bytes(T_FMT_AMPM);
  CString short_date = PictureFromStrftime(time.Bytes(D_FMT));
  CString time_picture = PictureFromStrftime(time_format);
  if (!short_date.IsEmpty()) locale.short_date = short_date;
  if (!time_picture.IsEmpty()) locale.time_format = time_picture;
  locale.long_date = LongDateFor(locale.short_date);
  locale.date_separator = FirstSeparator(locale.short_date);
  locale.time_separator = FirstSeparator(locale.time_format);
  locale.am_symbol = time.Text(AM_STR);
  locale.pm_symbol = time.Text(PM_STR);
  // The C library's stand-alone names; a locale without them repeats the in-date ones.
  for (int month = 0; month < 12; ++month) {
    locale.month_names[month] = time.Text(ALTMON_1 + month);
    locale.month_abbreviations[month] = time.Text(_NL_ABALTMON_1 + month);
    locale.month_names_in_dates[month] = time.Text(MON_1 + month);
    locale.month_abbreviations_in_dates[month] = time.Text(ABMON_1 + month);
  }
  for (int day = 0; day < 7; ++day) {
    locale.day_names[day] = time.Text(DAY_1 + day);
    locale.day_abbreviations[day] = time.Text(ABDAY_1 + day);
  }
}

// Counts how often the character at pos repeats.
std::size_t RunLength(const std::u16string& text, std::size_t pos) {
  std::size_t end = text.find_first_not_of(text[pos], pos);
  return (end == std::u16string::npos ? text.size() : end) - pos;
}

CString Number(int value, std::size_t min_digits) {
  std::string digits = std::to_string(value);
  if (min_digits >= 2 && digits.size() < 2) digits.insert(0, 1, '0');
  return CString(digits);
}

int Hour12(int hour) { return hour % 12 == 0 ? 12 : hour % 12; }

// Whether a picture shows the day of the month (d or dd outside quoted text).
bool ShowsDayOfMonth(const std::u16string& text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (text[pos] == u'\'') {
      std::size_t close = text.find(u'\'', pos + 1);
      pos = close == std::u16string::npos ? text.size() : close + 1;
      continue;
    }
    std::size_t run = RunLength(text, pos);
    if (text[pos] == u'd' && run <= 2) return true;
    pos += run;
  }
  return false;
}

}  // namespace

CString PictureFromStrftime(std::string_view format) {
  std::string picture;
  std::string literal;
  for (std::size_t pos = 0; pos < format.size(); ++pos) {
    if (format[pos] != '%' || pos + 1 == format.size()) {
      literal += format[pos];
      continue;
    }
    char code = format[++pos];
    bool no_padding = false;
    if (std::string_view("-_0^#").find(code) != std::string_view::npos && pos + 1 < format.size()) {
      no_padding = code == '-';
      code = format[++pos];
    }
    if (code == '%' || code == 'n' || code == 't') {
      literal += code == '%' ? '%' : ' ';
      continue;
    }
    AppendLiteral(picture, literal);
    literal.clear();
    std::string_view expansion = ExpansionOfCode(code);
    picture += expansion.empty() ? std::string(PictureOfCode(code, no_padding)) : PictureFromStrftime(expansion).ToUtf8();
  }
  AppendLiteral(picture, literal);
  return CString(picture);
}

Locale Locale::Posix() { return Locale(); }

Locale Locale::FromEnvironment() {
  Locale locale;
  ReadNumbers(locale);
  ReadCurrency(locale);
  ReadDatesAndTimes(locale);
  return locale;
}

const Locale& Locale::Current() {
  if (const Locale* installed = installed_locale.load()) return *installed;
  static const Locale user_locale = FromEnvironment();
  return user_locale;
}

CString Locale::FormatDateTime(const COleDateTime& date, const CString& picture) const {
  SYSTEMTIME parts;
  if (!date.GetAsSystemTime(parts)) return CString();
  const std::u16string& text = picture.Str();
  const bool in_date = ShowsDayOfMonth(text);
  const auto& full_months = in_date ? month_names_in_dates : month_names;
  const auto& short_months = in_date ? month_abbreviations_in_dates : month_abbreviations;
  CString out;
  for (std::size_t pos = 0; pos < text.size();) {
    char16_t ch = text[pos];
    if (ch == u'\'') {
      std::size_t close = text.find(u'\'', pos + 1);
      if (close == pos + 1) {
        out += u'\'';
      } else {
        out += CString(text.substr(pos + 1, close == std::u16string::npos ? std::u16string::npos : close - pos - 1));
      }
      pos = close == std::u16string::npos ? text.size() : close + 1;
      continue;
    }
    std::size_t run = RunLength(text, pos);
    pos += run;
    switch (ch) {
      case u'd':
        out += run >= 4 ? day_names[parts.wDayOfWeek] : run == 3 ? day_abbreviations[parts.wDayOfWeek] : Number(parts.wDay, run);
        break;
      case u'M':
        out += run >= 4 ? full_months[parts.wMonth - 1] : run == 3 ? short_months[parts.wMonth - 1] : Number(parts.wMonth, run);
        break;
      case u'y':  // y: last digit, yy: last two, more: the whole year
        out += run >= 3 ? Number(parts.wYear, 1) : run == 2 ? Number(parts.wYear % 100, 2) : Number(parts.wYear % 10, 1);
        break;
      case u'h': out += Number(Hour12(parts.wHour), run); break;
      case u'H': out += Number(parts.wHour, run); break;
      case u'm': out += Number(parts.wMinute, run); break;
      case u's': out += Number(parts.wSecond, run); break;
      case u't': {
        const CString& marker = parts.wHour < 12 ? am_symbol : pm_symbol;
        out += run == 1 ? marker.Left(1) : marker;
        break;
      }
      default: out += CString(text.substr(pos - run, run)); break;
    }
  }
  return out;
}

ScopedLocale::ScopedLocale(Locale locale) : locale_(std::move(locale)), previous_(installed_locale.exchange(&locale_)) {}

ScopedLocale::~ScopedLocale() { installed_locale.store(previous_); }

}  // namespace pelmaris::core
