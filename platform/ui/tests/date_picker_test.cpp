#include "platform/ui/date_picker.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/core/locale.h"

namespace pelmaris::ui {
namespace {

// A typed date is read in the order of the user's short date, never with day and month swapped.
TEST(DatePicker, ReadsTypedDatesInTheShortDatesOrder) {
  struct Case {
    const char16_t* short_date;
    const char16_t* typed;
    const char* expected;  // yyyy-mm-dd, empty for no date
  };
  const Case cases[] = {
      {u"dd.MM.yyyy", u"1.3.2025", "2025-03-01"},
      {u"dd.MM.yyyy", u"01.03.25", "2025-03-01"},
      {u"d.M.yyyy", u" 31.12.1999 ", "1999-12-31"},
      {u"M/d/yyyy", u"1.3.2025", "2025-01-03"},
      {u"M/d/yyyy", u"12/17/30", "1930-12-17"},
      {u"yyyy-MM-dd", u"2025-3-1", "2025-03-01"},
      {u"'d' yyyy/MM/dd", u"2025/03/01", "2025-03-01"},  // quoted letters are no field
      {u"dd.MM.yyyy", u"31.2.2025", ""},
      {u"dd.MM.yyyy", u"1.3", ""},
      {u"dd.MM.yyyy", u"1.3.2025.4", ""},
      {u"dd.MM.yyyy", u"1.3.20251", ""},
      {u"dd.MM.yyyy", u"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.short_date).ToUtf8() + " / " + CString(c.typed).ToUtf8());
    core::Locale locale = core::Locale::Posix();
    locale.short_date = c.short_date;
    core::ScopedLocale scope(locale);
    const COleDateTime date = ParsePickerDate(c.typed);
    const std::string read = date.GetStatus() == COleDateTime::valid
                                 ? core::Locale::Posix().FormatDateTime(date, u"yyyy-MM-dd").ToUtf8()
                                 : std::string();
    EXPECT_EQ(read, c.expected);
  }
}

// The picker always shows the whole year, in the user's order and separators.
TEST(DatePicker, ShowsTheShortDateWithTheWholeYear) {
  const std::pair<const char16_t*, const char*> cases[] = {
      {u"dd/MM/yy", "dd/MM/yyyy"}, {u"d.M.yyyy", "d.M.yyyy"}, {u"yy-MM-dd", "yyyy-MM-dd"}, {u"'yy' d/M/y", "'yy' d/M/yyyy"}};
  for (const auto& [short_date, expected] : cases) {
    core::Locale locale = core::Locale::Posix();
    locale.short_date = short_date;
    core::ScopedLocale scope(locale);
    EXPECT_EQ(PickerDateFormat().ToUtf8(), expected);
  }
}

}  // namespace
}  // namespace pelmaris::ui
