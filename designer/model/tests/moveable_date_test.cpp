#include <gtest/gtest.h>

#include "designer/model/MoveableDate.h"
#include "designer/model/tests/model_test_support.h"
#include "platform/core/clock.h"
#include "platform/core/locale.h"

namespace {

using pelmaris::core::FixedClock;
using pelmaris::core::ScopedClock;

struct EvaluationCase {
  int year, month, day;  // today
  const char16_t* text;
  const char16_t* expected;  // yyyymmdd
};

TEST(ModelMoveableDateTest, EvaluatesAgainstToday) {
  const EvaluationCase cases[] = {
      {2024, 3, 15, u"AAP00000", u"20240315"},
      {2024, 3, 15, u"AAM0001E", u"20240214"},  // thirty days ago
      {2024, 3, 15, u"ABP0000C", u"20250315"},  // twelve months
      {2024, 1, 20, u"CBP00001", u"20240201"},
      {2024, 1, 15, u"DBP00001", u"20240229"},
      {2023, 1, 15, u"DBP00001", u"20230228"},
      {2024, 3, 10, u"DBM00001", u"20240229"},
      {2024, 3, 15, u"CBM00002", u"20240101"},
      {2024, 1, 31, u"ABP00001", u"20240229"},  // 31 January plus a month
      {2024, 2, 29, u"ACP00001", u"20250228"},
      {2024, 3, 18, u"BAP00000", u"20240318"},  // a Monday
      {2024, 3, 17, u"BAP00000", u"20240311"},  // a Sunday
      {2024, 3, 15, u"EAP00000", u"20240101"},
      {2024, 3, 15, u"FAM00001", u"20241230"},
      {2024, 12, 15, u"ABP00001", u"20250115"},
      {2024, 3, 15, u"ACM00002", u"20220315"},
      {2024, 3, 15, u"ZAP00000", u"18991230"},  // unknown base: date zero
      {2024, 3, 15, u"20040503", u"20040503"},
  };
  for (const EvaluationCase& each : cases) {
    SCOPED_TRACE(CString(each.text).ToUtf8() + " on " + std::to_string(each.month) + "/" + std::to_string(each.day));
    FixedClock clock = FixedClock::AtLocal(each.year, each.month, each.day, 13, 30);
    ScopedClock scoped(clock);
    const COleDateTime date = EvaluateMoveableDate(each.text);
    EXPECT_EQ(FormatDateYmd(date), CString(each.expected));
    EXPECT_EQ(date.GetHour(), 0);
  }
}

TEST(ModelMoveableDateTest, OffsetsReadAndTodayFillsEmptyTexts) {
  EXPECT_EQ(GetMoveableDateOffset(u"AAM0001E"), -30);
  EXPECT_EQ(GetMoveableDateOffset(u"AAP123456"), 0x123456);  // more than five digits
  FixedClock clock = FixedClock::AtLocal(2024, 3, 15);
  ScopedClock scoped(clock);
  EXPECT_EQ(GetDateTextOrToday(u""), CString(u"20240315"));
  EXPECT_EQ(GetDateTextOrToday(u"CBM00002"), CString(u"CBM00002"));
  EXPECT_EQ(FormatDateYmd(COleDateTime(2024, 2, 30, 0, 0, 0)), CString(u"-001-1-1"));  // printf of -1
}

TEST(ModelMoveableDateTest, ReadableTexts) {
  pelmaris::core::ScopedLocale locale(pelmaris::core::Locale::Posix());
  FixedClock clock = FixedClock::AtLocal(2024, 3, 15);
  ScopedClock scoped(clock);
  const std::pair<std::pair<const char16_t*, bool>, const char16_t*> cases[] = {
      {{u"CAP00000", false}, u"First day of current month"},
      {{u"CBM00002", true}, u"First day of current month - 2 Months (currently: 1/1/2024)"},
      {{u"AAP0000A", false}, u"Today + 10 Days"},
      {{u"20040503", true}, u"5/3/2004"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(FormatMoveableDate(input.first, input.second), CString(expected));
  }
  EXPECT_EQ(GetMoveableDateBaseName(6), CString(u"unknown"));
  EXPECT_EQ(GetMoveableDateUnitName(-1), CString(u"unknown"));
}

TEST(ModelMoveableDateTest, SqlLiteralsOfTheSixStyles) {
  const COleDateTime date(2004, 5, 3, 0, 0, 0);
  const char16_t* expected[] = {
      u"",
      u"STR_TO_DATE('05/03/2004','%m/%d/%Y')",
      u"TO_DATE('05/03/2004','MM/DD/YYYY')",
      u"CONVERT(datetime,'05/03/2004',101)",
      u"DATE('2004-05-03')",
      u"TO_DATE('05/03/2004','%m/%d/%Y')",
      u"DATESERIAL(2004,5,3)",
      u"",
  };
  for (int style = 0; style <= 7; ++style) {
    SCOPED_TRACE(style);
    EXPECT_EQ(FormatSqlDateLiteral(style, date), CString(expected[style]));
  }
}

}  // namespace
