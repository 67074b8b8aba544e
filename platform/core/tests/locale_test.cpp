#include <gtest/gtest.h>

#include <monetary.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/locale.h"
#include "platform/core/ole_date_time.h"
#include "platform/core/tests/comma_locale.h"
#include "platform/core/tests/compiled_locales.h"
#include "platform/core/tests/missing_peer.h"

namespace {

using pelmaris::core::Locale;
using pelmaris::core::PictureFromStrftime;
using pelmaris::core::ScopedLocale;
using pelmaris::testing::ScopedEnvironment;

void ExpectPosixSettings(const Locale& locale) {
  EXPECT_EQ(locale.decimal_symbol.ToUtf8(), ".");
  EXPECT_EQ(locale.thousands_symbol.ToUtf8(), ",");
  EXPECT_EQ(locale.short_date.ToUtf8(), "M/d/yyyy");
  EXPECT_EQ(locale.time_format.ToUtf8(), "h:mm:ss tt");
  EXPECT_EQ(locale.date_separator.ToUtf8(), "/");
  EXPECT_EQ(locale.time_separator.ToUtf8(), ":");
  EXPECT_EQ(locale.am_symbol.ToUtf8(), "AM");
  EXPECT_EQ(locale.month_names[0].ToUtf8(), "January");
  EXPECT_EQ(locale.month_abbreviations[11].ToUtf8(), "Dec");
  EXPECT_EQ(locale.day_names[0].ToUtf8(), "Sunday");
  EXPECT_EQ(locale.day_abbreviations[6].ToUtf8(), "Sat");
}

TEST(Locale, CAndPosixAndMissingLocalesGiveTheDefaults) {
  for (const char* name : {"C", "POSIX", "C.UTF-8", "xx_NOWHERE.UTF-8"}) {
    SCOPED_TRACE(name);
    ScopedEnvironment environment({{"LC_ALL", name}, {"LANG", nullptr}});
    ExpectPosixSettings(Locale::FromEnvironment());
  }
  ScopedEnvironment nothing_set({{"LC_ALL", nullptr}, {"LC_NUMERIC", nullptr}, {"LC_TIME", nullptr},
                                 {"LC_MONETARY", nullptr}, {"LANG", nullptr}});
  ExpectPosixSettings(Locale::FromEnvironment());
}

TEST(Locale, PicturesFromCLibraryFormats) {
  struct Row {
    const char* format;
    const char* picture;
  };
  const Row rows[] = {
      {"%m/%d/%Y", "MM/dd/yyyy"},
      {"%d.%m.%Y", "dd.MM.yyyy"},
      {"%-d/%-m/%y", "d/M/yy"},
      {"%e %b %Y", "d MMM yyyy"},
      {"%H:%M:%S", "HH:mm:ss"},
      {"%r", "hh:mm:ss tt"},
      {"%T %Z", "HH:mm:ss "},
      {"%D", "MM/dd/yy"},
      {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5", "yyyy\xE5\xB9\xB4MM\xE6\x9C\x88" "dd\xE6\x97\xA5"},
      {"%d de %B de %Y", "dd' de 'MMMM' de 'yyyy"},
      {"%Hh%M", "HH'h'mm"},
      {"100%%", "100%"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.format);
    EXPECT_EQ(PictureFromStrftime(row.format).ToUtf8(), row.picture);
  }
}

TEST(Locale, FormatsDatesThroughPictures) {
  const Locale posix = Locale::Posix();
  COleDateTime afternoon(2024, 3, 15, 14, 5, 9);
  struct Row {
    COleDateTime date;
    const char16_t* picture;
    const char* expected;
  };
  const Row rows[] = {
      {afternoon, u"dddd, MMMM d, yyyy", "Friday, March 15, 2024"},
      {afternoon, u"ddd dd MMM MM M", "Fri 15 Mar 03 3"},
      {afternoon, u"h:mm:ss tt", "2:05:09 PM"},
      {afternoon, u"HH'h'mm t", "14h05 P"},
      {afternoon, u"''yy'' y", "'24' 4"},
      {COleDateTime(2005, 1, 2, 0, 7, 0), u"y/yy/yyyy hh:m:s tt", "5/05/2005 12:7:0 AM"},
      {COleDateTime(2005, 1, 2, 12, 0, 0), u"h tt 'unclosed", "12 PM unclosed"},
      {COleDateTime(2024, 2, 30, 0, 0, 0), u"yyyy", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(posix.FormatDateTime(row.date, row.picture).ToUtf8(), row.expected);
  }
}

TEST(Locale, ScopedLocaleReplacesTheCurrentOne) {
  Locale german_numbers;
  german_numbers.decimal_symbol = u",";
  {
    ScopedLocale outer(german_numbers);
    EXPECT_EQ(Locale::Current().decimal_symbol.ToUtf8(), ",");
    {
      ScopedLocale inner(Locale::Posix());
      EXPECT_EQ(Locale::Current().decimal_symbol.ToUtf8(), ".");
    }
    EXPECT_EQ(Locale::Current().decimal_symbol.ToUtf8(), ",");
  }
}

// A real installed locale, compiled into a private folder so the test needs no system setup.
TEST(Locale, ReadsAnInstalledUserLocale) {
  std::filesystem::path folder = std::filesystem::temp_directory_path() / ("pelmaris-locale-" + std::to_string(getpid()));
  if (!pelmaris::testing::CompileGermanLocale(folder)) {
    std::filesystem::remove_all(folder);
    PELMARIS_MISSING_PEER("localedef and the de_DE locale source (locales)");
  }
  {
    ScopedEnvironment environment({{"LOCPATH", folder.c_str()}, {"LC_ALL", nullptr}, {"LC_NUMERIC", nullptr},
                                   {"LC_TIME", nullptr}, {"LC_MONETARY", nullptr}, {"LANG", "de_DE.UTF-8"}});
    Locale german = Locale::FromEnvironment();
    EXPECT_EQ(german.decimal_symbol.ToUtf8(), ",");
    EXPECT_EQ(german.thousands_symbol.ToUtf8(), ".");
    EXPECT_EQ(german.short_date.ToUtf8(), "dd.MM.yyyy");
    EXPECT_EQ(german.date_separator.ToUtf8(), ".");
    EXPECT_EQ(german.time_format.ToUtf8(), "HH:mm:ss");
    EXPECT_EQ(german.long_date.ToUtf8(), "dddd, d. MMMM yyyy");
    EXPECT_EQ(german.month_names[2].ToUtf8(), "M\xC3\xA4rz");
    EXPECT_EQ(german.day_names[0].ToUtf8(), "Sonntag");
    EXPECT_EQ(german.currency_symbol.ToUtf8(), "\xE2\x82\xAC");
    EXPECT_EQ(german.currency_decimal_symbol.ToUtf8(), ",");
    EXPECT_FALSE(german.positive_currency.symbol_first);
    EXPECT_EQ(german.negative_currency.space, 1);
    EXPECT_EQ(german.negative_currency.sign_position, 1);
    EXPECT_EQ(german.FormatShortDate(COleDateTime(2024, 3, 5, 0, 0, 0)).ToUtf8(), "05.03.2024");

    // One category set to C keeps the defaults for it alone.
    ScopedEnvironment numbers_in_c({{"LC_NUMERIC", "C"}});
    Locale mixed = Locale::FromEnvironment();
    EXPECT_EQ(mixed.decimal_symbol.ToUtf8(), ".");
    EXPECT_EQ(mixed.short_date.ToUtf8(), "dd.MM.yyyy");
  }
  std::filesystem::remove_all(folder);
}

// Symbol, sign and spaces as the C library's strfmon lays them out, over locales that put
// them in every place: before and after, with and without a space, the sign at either end
// or beside the symbol.
TEST(Locale, PlacesTheCurrencySymbolAsTheCLibraryDoes) {
  for (const char* language : {"pl_PL", "de_DE", "cs_CZ", "ru_RU", "en_US", "nl_NL", "de_CH", "da_DK", "ja_JP", "el_GR"}) {
    SCOPED_TRACE(language);
    auto& locales = pelmaris::testing::CompiledLocales::Get();
    const std::optional<Locale> read = locales.Read(language);
    if (!read) PELMARIS_MISSING_PEER(std::string("localedef and the locale source of ") + language);
    ScopedEnvironment environment({{"LOCPATH", locales.Folder(language)->c_str()}});
    locale_t c_locale = newlocale(LC_ALL_MASK, (std::string(language) + ".UTF-8").c_str(), nullptr);
    ASSERT_NE(c_locale, nullptr);
    const CString digits = u"1" + read->currency_thousands_symbol + u"234" + read->currency_decimal_symbol + u"50";
    for (double amount : {1234.5, -1234.5}) {
      char expected[128];
      const ssize_t length = strfmon_l(expected, sizeof expected, c_locale, "%.2n", amount);
      ASSERT_GT(length, 0);
      const bool negative = amount < 0;
      const auto& form = negative ? read->negative_currency : read->positive_currency;
      EXPECT_EQ(read->PlaceCurrencySymbol(digits, negative, form).ToUtf8(), std::string(expected, static_cast<std::size_t>(length)));
    }
    freelocale(c_locale);
  }
}

// A month named alone is the nominative; only a date with its day declines it.
TEST(Locale, NamesAMonthAloneAsItStandsAndInADateAsTheDateWritesIt) {
  struct Case {
    const char* language;
    int month;
    const char* full;
    const char* abbreviated;
    const char* in_date;  // "d MMMM yyyy" of the 17th
  };
  const Case cases[] = {
      {"pl_PL", 1, "stycze\u0144", "sty", "17 stycznia 2026"},
      {"pl_PL", 12, "grudzie\u0144", "gru", "17 grudnia 2026"},
      {"ru_RU", 1, "\u042f\u043d\u0432\u0430\u0440\u044c", "\u044f\u043d\u0432", "17 \u044f\u043d\u0432\u0430\u0440\u044f 2026"},
      {"ru_RU", 5, "\u041c\u0430\u0439", "\u043c\u0430\u0439", "17 \u043c\u0430\u044f 2026"},
      {"cs_CZ", 1, "leden", "led", "17 ledna 2026"},
      {"cs_CZ", 12, "prosinec", "pro", "17 prosince 2026"},
      {"de_DE", 3, "M\u00e4rz", "M\u00e4r", "17 M\u00e4rz 2026"},
      {"de_DE", 12, "Dezember", "Dez", "17 Dezember 2026"},
      {"C", 1, "January", "Jan", "17 January 2026"},
      {"C", 12, "December", "Dec", "17 December 2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " month " + std::to_string(c.month));
    const std::optional<Locale> read =
        std::string_view(c.language) == "C" ? Locale::Posix() : pelmaris::testing::CompiledLocales::Get().Read(c.language);
    if (!read) PELMARIS_MISSING_PEER(std::string("localedef and the locale source of ") + c.language);
    const COleDateTime date(2026, c.month, 17, 0, 0, 0);
    EXPECT_EQ(read->month_names[c.month - 1].ToUtf8(), c.full);
    EXPECT_EQ(read->month_abbreviations[c.month - 1].ToUtf8(), c.abbreviated);
    EXPECT_EQ(read->FormatDateTime(date, u"MMMM").ToUtf8(), c.full);
    EXPECT_EQ(read->FormatDateTime(date, u"MMM").ToUtf8(), c.abbreviated);
    EXPECT_EQ(read->FormatDateTime(date, u"MMMM yyyy").ToUtf8(), std::string(c.full) + " 2026");
    EXPECT_EQ(read->FormatDateTime(date, u"d MMMM yyyy").ToUtf8(), c.in_date);
    EXPECT_EQ(read->FormatDateTime(date, u"'d' MMMM").ToUtf8(), std::string("d ") + c.full);
  }
}

}  // namespace
