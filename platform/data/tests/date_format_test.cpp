#include "platform/data/date_format.h"

#include <gtest/gtest.h>

#include "platform/core/cstring.h"

namespace pelmaris::data {
namespace {

std::string Utf8(std::u16string_view text) { return CString(text).ToUtf8(); }

// The formats the text import offers, a packed one, times, and texts that do not fit.
TEST(DateFormatTest, ReadsTextsByTheirColumnFormat) {
  struct Case {
    std::u16string_view format;
    std::u16string_view text;
    std::u16string_view iso;  // empty: no date
  };
  const Case cases[] = {
      {u"MM-DD-YY", u"05-03-04", u"2004-05-03 00:00:00"},
      {u"MM-DD-YY", u"5/3/04", u"2004-05-03 00:00:00"},
      {u"MM-DD-YY", u"05-03-2004", u"2004-05-03 00:00:00"},
      {u"MM-DD-YY", u"12-31-30", u"1930-12-31 00:00:00"},
      {u"MMM-DD-YY", u"May-03-04", u"2004-05-03 00:00:00"},
      {u"DD-MMM-YY", u"03-may-04", u"2004-05-03 00:00:00"},
      {u"DD-MMM-YY", u"3-September-99", u"1999-09-03 00:00:00"},
      {u"YYYY-MM-DD", u" 2004-05-03 ", u"2004-05-03 00:00:00"},
      {u"YYYY-MMM-DD", u"2004-Dec-24", u"2004-12-24 00:00:00"},
      {u"YYYYMMDD", u"20040503", u"2004-05-03 00:00:00"},
      {u"DD.MM.YYYY HH:NN:SS", u"03.05.2004 14:05:09", u"2004-05-03 14:05:09"},
      {u"MM/DD/YYYY hh:mm AM/PM", u"05/03/2004 12:30 AM", u"2004-05-03 00:30:00"},
      {u"MM/DD/YYYY hh:mm AM/PM", u"05/03/2004 1:30 pm", u"2004-05-03 13:30:00"},
      {u"DD-MM-YYYY", u"03-05-2004x", u""},
      {u"DD-MM-YYYY", u"31-02-2004", u""},
      {u"YYYYMMDD", u"2004053", u""},
      {u"MM-DD-YY", u"2004-05-03", u""},
      {u"DD-MMM-YY", u"03-Mai-04", u""},
      {u"DD-MM-YYYY", u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.format) + " " + Utf8(c.text));
    const auto parts = ParseFormattedDate(c.text, c.format);
    EXPECT_EQ(parts ? Utf8(FormatIsoDate(*parts)) : std::string(), Utf8(c.iso));
  }
}

}  // namespace
}  // namespace pelmaris::data
