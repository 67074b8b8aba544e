#include "platform/core/locale.h"

#include <langinfo.h>
#include <clocale>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/code_page.h"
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
  // A setting held in one byte (p_cs_precedes): 0 is a value here, not an empty text.
  unsigned char Byte(nl_item item) const { return static_cast<unsigned char>(*nl_langinfo_l(item, handle_)); }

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

// The text a picture puts right after its day of the month ("." in "dd.MM.yyyy"), up to the
// next field.
CString TextAfterDay(const CString& picture) {
  const std::u16string& text = picture.Str();
  const std::size_t day = text.find(u'd');
  if (day == std::u16string::npos) return CString();
  const std::size_t after = text.find_first_not_of(u'd', day);
  if (after == std::u16string::npos) return CString();
  const std::size_t next = text.find_first_of(u"dMyhHmst'", after);
  return CString(text.substr(after, next == std::u16string::npos ? std::u16string::npos : next - after));
}

// Whether the C library's full date format writes `suffix` right after the day of the month
// (de_DE "%a %-d. %b ...": a German day is "5.", a Polish one "5").
bool DayEndsWith(std::string_view full_date, const std::string& suffix) {
  for (std::size_t pos = full_date.find('%'); pos != std::string_view::npos; pos = full_date.find('%', pos + 1)) {
    const std::size_t code = full_date.find_first_not_of("-_0^#123456789EO", pos + 1);  // flags, width, modifier
    if (code == std::string_view::npos) return false;
    if (full_date[code] == '%') {
      pos = code;
      continue;
    }
    if (full_date[code] == 'd' || full_date[code] == 'e') return full_date.substr(code + 1).starts_with(suffix);
  }
  return false;
}

// Long date in the order the short date uses; the C library has no long date format. The day
// carries the short date's text after it where the locale's own full dates write it so.
CString LongDateFor(const CString& short_date, std::string_view full_date) {
  const std::u16string& text = short_date.Str();
  std::size_t day = text.find(u'd');
  std::size_t month = text.find(u'M');
  std::size_t year = text.find(u'y');
  const CString after_day = TextAfterDay(short_date);
  const std::string suffix = after_day.ToUtf8();
  const bool suffixed = !suffix.empty() && suffix.find_first_of(" ,") == std::string::npos && DayEndsWith(full_date, suffix);
  const CString day_picture = suffixed ? CString(u"d") + after_day : CString(u"d");
  if (year < month && year < day) return u"yyyy MMMM " + day_picture + u", dddd";
  if (day < month) return u"dddd, " + day_picture + u" MMMM yyyy";
  return u"dddd, MMMM " + day_picture + u", yyyy";
}

void ReadNumbers(Locale& locale) {
  CategoryLocale numeric(LC_NUMERIC_MASK, "LC_NUMERIC");
  if (!numeric) return;
  locale.decimal_symbol = numeric.Text(RADIXCHAR);
  CString thousands = numeric.Text(THOUSEP);
  // Some locales group without a symbol; a visible one that differs from the decimal symbol is kept.
  if (thousands.IsEmpty()) thousands = locale.decimal_symbol == u"," ? u"." : u",";
  locale.thousands_symbol = thousands;
  // Money without settings of its own is written with the number symbols.
  locale.currency_decimal_symbol = locale.decimal_symbol;
  locale.currency_thousands_symbol = thousands;
}

// A one-byte setting such as p_cs_precedes; CHAR_MAX (unset) keeps the fallback.
int SmallNumber(const CategoryLocale& category, nl_item item, int fallback) {
  const unsigned char value = category.Byte(item);
  return value == CHAR_MAX ? fallback : value;
}

void ReadCurrencyForm(const CategoryLocale& monetary, nl_item precedes, nl_item space, nl_item sign_position,
                      CurrencyForm& form) {
  form.symbol_first = SmallNumber(monetary, precedes, form.symbol_first ? 1 : 0) != 0;
  form.space = SmallNumber(monetary, space, form.space);
  form.sign_position = SmallNumber(monetary, sign_position, form.sign_position);
}

void ReadCurrency(Locale& locale) {
  CategoryLocale monetary(LC_MONETARY_MASK, "LC_MONETARY");
  if (!monetary) return;
  // A locale that leaves one of these unset keeps the setting it has so far.
  const auto take = [&monetary](nl_item item, CString& setting) {
    CString text = monetary.Text(item);
    if (!text.IsEmpty()) setting = std::move(text);
  };
  take(CURRENCY_SYMBOL, locale.currency_symbol);
  take(MON_DECIMAL_POINT, locale.currency_decimal_symbol);
  take(MON_THOUSANDS_SEP, locale.currency_thousands_symbol);
  take(NEGATIVE_SIGN, locale.negative_sign);
  locale.currency_digits = SmallNumber(monetary, FRAC_DIGITS, locale.currency_digits);
  ReadCurrencyForm(monetary, P_CS_PRECEDES, P_SEP_BY_SPACE, P_SIGN_POSN, locale.positive_currency);
  ReadCurrencyForm(monetary, N_CS_PRECEDES, N_SEP_BY_SPACE, N_SIGN_POSN, locale.negative_currency);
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
  locale.long_date = LongDateFor(locale.short_date, time.Bytes(_DATE_FMT));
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
  locale.ansi_code_page = AnsiCodePageOf(LocaleNameFor("LC_CTYPE"));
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

CString Locale::PlaceCurrencySymbol(const CString& digits, bool negative, const CurrencyForm& form) const {
  const CString sign = negative ? negative_sign : CString();
  const CString amount_gap = form.space == 1 ? u" " : u"";
  const CString body = form.symbol_first ? currency_symbol + amount_gap + digits : digits + amount_gap + currency_symbol;
  if (form.sign_position == 0) return negative ? u"(" + body + u")" : body;
  const CString sign_gap = form.space == 2 ? u" " : u"";  // strfmon writes it beside an empty sign too
  const bool sign_touches_symbol = form.sign_position >= 3 || (form.sign_position == 1) == form.symbol_first;
  if (sign_touches_symbol) {
    const bool sign_first = form.sign_position == 1 || form.sign_position == 3;
    const CString block = sign_first ? sign + sign_gap + currency_symbol : currency_symbol + sign_gap + sign;
    return form.symbol_first ? block + amount_gap + digits : digits + amount_gap + block;
  }
  return form.sign_position == 1 ? sign + sign_gap + body : body + sign_gap + sign;
}

ScopedLocale::ScopedLocale(Locale locale) : locale_(std::move(locale)), previous_(installed_locale.exchange(&locale_)) {}

ScopedLocale::~ScopedLocale() { installed_locale.store(previous_); }

}  // namespace pelmaris::core
