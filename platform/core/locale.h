#pragma once
// The user's regional settings: number symbols, date and time patterns, calendar names. Patterns
// use the picture letters of Windows date and time formats (d dd ddd dddd, M MM MMM MMMM, y yy
// yyyy, h hh H HH, m mm, s ss, t tt, text in single quotes), because the system's own texts and
// scripts are written in them.
#include <array>
#include <string_view>

#include "platform/core/cstring.h"

class COleDateTime;

namespace pelmaris::core {

// Where a currency symbol goes beside an amount, in the C library's terms: symbol_first
// (cs_precedes); space (sep_by_space) 0 none, 1 between the amount and the symbol (with the
// sign when they touch), 2 between the sign and what it touches; sign_position (sign_posn)
// 0 parentheses around amount and symbol, 1 sign before both, 2 after both, 3 just before the
// symbol, 4 just after it.
struct CurrencyForm {
  bool symbol_first = true;
  int space = 0;
  int sign_position = 1;
};

struct Locale {
  CString decimal_symbol = u".";
  CString thousands_symbol = u",";
  CString date_separator = u"/";
  CString time_separator = u":";
  CString short_date = u"M/d/yyyy";
  CString long_date = u"dddd, MMMM d, yyyy";
  CString time_format = u"h:mm:ss tt";
  CString am_symbol = u"AM";
  CString pm_symbol = u"PM";
  CString currency_symbol = u"$";
  // Money as the C library's monetary settings write it: its own symbols and digits, and the
  // symbol's place (the C/POSIX defaults: "$1,234.50", and "($1,234.50)" when negative).
  CString currency_decimal_symbol = u".";
  CString currency_thousands_symbol = u",";
  CString negative_sign = u"-";
  int currency_digits = 2;
  CurrencyForm positive_currency{.symbol_first = true, .space = 0, .sign_position = 1};
  CurrencyForm negative_currency{.symbol_first = true, .space = 0, .sign_position = 0};
  // A month named alone ("styczeń"); inside a date with its day, languages such as Polish, Russian
  // and Czech decline it ("17 grudnia"): the *_in_dates forms. Most languages use one form.
  std::array<CString, 12> month_names{u"January", u"February", u"March", u"April", u"May", u"June",
                                      u"July", u"August", u"September", u"October", u"November",
                                      u"December"};
  std::array<CString, 12> month_abbreviations{u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                              u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  std::array<CString, 12> month_names_in_dates = month_names;
  std::array<CString, 12> month_abbreviations_in_dates = month_abbreviations;
  std::array<CString, 7> day_names{u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday",
                                   u"Friday", u"Saturday"};  // Sunday first
  std::array<CString, 7> day_abbreviations{u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  // ANSI: the Windows code page of the desktop's language (LC_CTYPE), see AnsiCodePageOf.
  int ansi_code_page = 1252;

  // The settings of the C/POSIX locale (the member defaults above).
  static Locale Posix();
  // The user's locale as the environment names it (LC_ALL, then LC_NUMERIC / LC_TIME /
  // LC_MONETARY / LC_CTYPE, then LANG). Categories set to C or POSIX, and locales that are not installed,
  // keep the C/POSIX settings.
  static Locale FromEnvironment();
  // The locale in use: the installed ScopedLocale, else FromEnvironment() read once.
  static const Locale& Current();

  // Formats the date and time parts of a valid date through a picture. Letters outside the
  // picture set are copied, as is text in single quotes ('' gives one quote). MMM and MMMM take
  // the in-date forms when the picture also shows the day of the month (d or dd).
  CString FormatDateTime(const COleDateTime& date, const CString& picture) const;
  CString FormatShortDate(const COleDateTime& date) const { return FormatDateTime(date, short_date); }
  CString FormatTime(const COleDateTime& date) const { return FormatDateTime(date, time_format); }
  CString FormatLongDate(const COleDateTime& date) const { return FormatDateTime(date, long_date); }

  // An amount's digits ("1 234,50", without sign) with the currency symbol and the sign placed
  // as the form says, as strfmon writes them; parentheses when the form's sign position is 0.
  CString PlaceCurrencySymbol(const CString& digits, bool negative, const CurrencyForm& form) const;
};

// A C library date or time format ("%m/%d/%Y", "%H:%M:%S") as a picture ("MM/dd/yyyy",
// "HH:mm:ss"); codes without a picture (time zones) are dropped.
CString PictureFromStrftime(std::string_view format);

// Installs a locale for the lifetime of this object (tests); scopes nest. Install before other
// threads read Locale::Current().
class ScopedLocale {
 public:
  explicit ScopedLocale(Locale locale);
  ~ScopedLocale();
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  Locale locale_;
  const Locale* previous_;
};

}  // namespace pelmaris::core
