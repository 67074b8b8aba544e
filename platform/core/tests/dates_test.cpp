#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <vector>

#include "platform/core/archive.h"
#include "platform/core/clock.h"
#include "platform/core/ctime.h"
#include "platform/core/file.h"
#include "platform/core/locale.h"
#include "platform/core/ole_date_time.h"
#include "platform/core/tests/compiled_locales.h"
#include "platform/core/tests/missing_peer.h"

namespace {

using pelmaris::core::FixedClock;
using pelmaris::core::Locale;
using pelmaris::core::ScopedClock;
using pelmaris::core::ScopedLocale;

std::string Utf8(const CString& text) { return text.ToUtf8(); }

struct DateRow {
  int year, month, day, hour, minute, second;
  double serial;
};

// Serials and parts both ways, including the day-0 epoch and the "fraction counts forward" rule
// of serials before it.
TEST(OleDateTime, SerialsOfCalendarDates) {
  const DateRow rows[] = {
      {1899, 12, 30, 0, 0, 0, 0.0},
      {2024, 3, 15, 0, 0, 0, 45366.0},
      {1899, 12, 30, 12, 0, 0, 0.5},
      {1899, 12, 29, 6, 0, 0, -1.25},
      {1899, 12, 29, 0, 0, 0, -1.0},
      {1899, 12, 28, 18, 0, 0, -2.75},
      {1900, 1, 1, 0, 0, 0, 2.0},
      {1900, 3, 1, 0, 0, 0, 61.0},  // no 29 February 1900 in this scale
      {1970, 1, 1, 0, 0, 0, 25569.0},
      {2000, 2, 29, 18, 0, 0, 36585.75},
      {100, 1, 1, 0, 0, 0, -657434.0},
      {9999, 12, 31, 0, 0, 0, 2958465.0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.year << "-" << row.month << "-" << row.day << " " << row.hour);
    COleDateTime date(row.year, row.month, row.day, row.hour, row.minute, row.second);
    ASSERT_EQ(date.GetStatus(), COleDateTime::valid);
    EXPECT_DOUBLE_EQ(date.m_dt, row.serial);
    COleDateTime back(row.serial);
    ASSERT_EQ(back.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(back.GetYear(), row.year);
    EXPECT_EQ(back.GetMonth(), row.month);
    EXPECT_EQ(back.GetDay(), row.day);
    EXPECT_EQ(back.GetHour(), row.hour);
    EXPECT_EQ(back.GetMinute(), row.minute);
    EXPECT_EQ(back.GetSecond(), row.second);
  }
}

TEST(OleDateTime, ImpossiblePartsGiveInvalidDate) {
  const DateRow rows[] = {
      {2024, 2, 30, 0, 0, 0, 0}, {2023, 2, 29, 0, 0, 0, 0}, {1900, 2, 29, 0, 0, 0, 0}, {2024, 13, 1, 0, 0, 0, 0},
      {2024, 0, 1, 0, 0, 0, 0},  {2024, 4, 31, 0, 0, 0, 0}, {2024, 1, 0, 0, 0, 0, 0},  {2024, 1, 1, 24, 0, 0, 0},
      {2024, 1, 1, 0, 60, 0, 0}, {2024, 1, 1, 0, 0, 60, 0}, {99, 12, 31, 0, 0, 0, 0},   {10000, 1, 1, 0, 0, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.year << "-" << row.month << "-" << row.day << " " << row.hour << ":"
                                    << row.minute << ":" << row.second);
    COleDateTime date;
    EXPECT_EQ(date.SetDateTime(row.year, row.month, row.day, row.hour, row.minute, row.second), 1);
    EXPECT_EQ(date.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(date.GetYear(), -1);
    EXPECT_EQ(date.GetDay(), -1);
    EXPECT_EQ(date.GetDayOfWeek(), -1);
    EXPECT_EQ(Utf8(date.Format(u"%Y")), "Invalid DateTime");
  }
  EXPECT_EQ(COleDateTime(2024, 2, 29, 0, 0, 0).GetStatus(), COleDateTime::valid);
}

TEST(OleDateTime, SerialsOutsideTheScaleAreInvalid) {
  for (double serial : {-657434.5, 2958465.75}) {
    SCOPED_TRACE(serial);
    EXPECT_EQ(COleDateTime(serial).GetStatus(), COleDateTime::valid);
  }
  for (double serial : {-657435.0, 2958466.0, 1e300, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(serial);
    EXPECT_EQ(COleDateTime(serial).GetStatus(), COleDateTime::invalid);
  }
  COleDateTime last(9999, 12, 31, 23, 0, 0);
  EXPECT_EQ((last + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
}

TEST(OleDateTime, NegativeSerialsOrderAndArithmeticFollowTime) {
  COleDateTime six_am(-1.25);   // 29 Dec 1899 06:00
  COleDateTime midnight(-1.0);  // 29 Dec 1899 00:00
  EXPECT_GT(six_am, midnight);
  EXPECT_EQ(COleDateTime(-0.5), COleDateTime(0.5));  // both noon of day 0
  EXPECT_DOUBLE_EQ((six_am - midnight).GetTotalDays(), 0.25);
  EXPECT_DOUBLE_EQ((six_am + COleDateTimeSpan(1.0)).m_dt, 0.25);
  EXPECT_DOUBLE_EQ((COleDateTime(0.25) - COleDateTimeSpan(1.0)).m_dt, -1.25);
  EXPECT_DOUBLE_EQ((COleDateTime(0.0) - COleDateTimeSpan(0, 6, 0, 0)).m_dt, -1.75);
}

TEST(OleDateTime, DayOfWeekAndDayOfYear) {
  struct Row {
    int year, month, day, day_of_week, day_of_year;
  };
  const Row rows[] = {
      {2024, 3, 15, 6, 75},   // Friday
      {1899, 12, 30, 7, 364},  // Saturday
      {1899, 12, 24, 1, 358},  // Sunday, before day 0
      {2023, 1, 1, 1, 1},
      {2024, 12, 31, 3, 366},
      {100, 1, 1, 6, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.year << "-" << row.month << "-" << row.day);
    COleDateTime date(row.year, row.month, row.day, 0, 0, 0);
    EXPECT_EQ(date.GetDayOfWeek(), row.day_of_week);
    EXPECT_EQ(date.GetDayOfYear(), row.day_of_year);
  }
}

TEST(OleDateTime, PartsRoundToTheNearestSecond) {
  COleDateTime almost_midnight(45366.0 + 86399.6 / 86400);
  EXPECT_EQ(almost_midnight.GetDay(), 16);
  EXPECT_EQ(almost_midnight.GetHour(), 0);
  COleDateTime just_after(45366.0 + 0.4 / 86400);
  EXPECT_EQ(just_after.GetDay(), 15);
  EXPECT_EQ(just_after.GetSecond(), 0);
}

TEST(OleDateTime, ArithmeticAcrossMonthsAndYears) {
  EXPECT_EQ(COleDateTime(2024, 1, 31, 0, 0, 0) + COleDateTimeSpan(1.0), COleDateTime(2024, 2, 1, 0, 0, 0));
  EXPECT_EQ(COleDateTime(2024, 3, 1, 0, 0, 0) - COleDateTimeSpan(1.0), COleDateTime(2024, 2, 29, 0, 0, 0));
  EXPECT_EQ(COleDateTime(2023, 12, 31, 23, 0, 0) + COleDateTimeSpan(0, 1, 0, 0), COleDateTime(2024, 1, 1, 0, 0, 0));
  EXPECT_DOUBLE_EQ((COleDateTime(2024, 3, 15, 0, 0, 0) - COleDateTime(2024, 1, 1, 0, 0, 0)).GetTotalDays(), 74.0);
  COleDateTime invalid(2024, 2, 30, 0, 0, 0);
  EXPECT_EQ((invalid + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
  EXPECT_EQ((invalid - COleDateTime(2024, 1, 1, 0, 0, 0)).GetStatus(), COleDateTimeSpan::invalid);
}

TEST(OleDateTimeSpan, PartsCarryTheSignAndRoundToSeconds) {
  struct Row {
    COleDateTimeSpan span;
    long days, hours, minutes, seconds;
    double total_seconds;
  };
  const Row rows[] = {
      {COleDateTimeSpan(1, 12, 30, 15), 1, 12, 30, 15, 131415},
      {COleDateTimeSpan(-1.5), -1, -12, 0, 0, -129600},
      {COleDateTimeSpan(0, 0, 0, -90), 0, 0, -1, -30, -90},
      {COleDateTimeSpan(0.999999), 1, 0, 0, 0, 86400},  // 86399.9 s
      {COleDateTimeSpan(2.0 / 86400 - 1e-9), 0, 0, 0, 2, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.span.m_span);
    EXPECT_EQ(row.span.GetDays(), row.days);
    EXPECT_EQ(row.span.GetHours(), row.hours);
    EXPECT_EQ(row.span.GetMinutes(), row.minutes);
    EXPECT_EQ(row.span.GetSeconds(), row.seconds);
    EXPECT_DOUBLE_EQ(row.span.GetTotalSeconds(), row.total_seconds);
  }
  EXPECT_DOUBLE_EQ(COleDateTimeSpan(0, 36, 0, 0).GetTotalDays(), 1.5);
  EXPECT_DOUBLE_EQ((COleDateTimeSpan(1.0) - COleDateTimeSpan(0, 6, 0, 0)).GetTotalHours(), 18.0);
}

TEST(OleDateTime, FormatWithStrftimeCodes) {
  COleDateTime date(2024, 3, 5, 14, 7, 9);
  struct Row {
    const char16_t* format;
    const char* expected;
  };
  const Row rows[] = {
      {u"%Y-%m-%d", "2024-03-05"},
      {u"%H:%M:%S", "14:07:09"},
      {u"%I %p", "02 PM"},
      {u"%A %a %B %b", "Tuesday Tue March Mar"},
      {u"%j %w %y", "065 2 24"},
      {u"%#d.%#m.%Y %#H:%M", "5.3.2024 14:07"},
      {u"%#x", "Tuesday, March 5, 2024"},
      {u"100%% %Y", "100% 2024"},
      {u"", ""},
      {u"plain", "plain"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(Utf8(date.Format(row.format)), row.expected);
  }
  COleDateTime null_date;
  null_date.SetStatus(COleDateTime::null);
  EXPECT_EQ(Utf8(null_date.Format(u"%Y")), "");
  EXPECT_EQ(Utf8(COleDateTime(-657433.25).Format(u"%Y-%m-%d %H:%M")), "100-01-02 06:00");
}

// The default form shows what is set: the date alone at midnight, the time alone on day 0.
TEST(OleDateTime, FormatInTheUsersShortDateAndTime) {
  ScopedLocale posix(Locale::Posix());
  struct Row {
    COleDateTime date;
    uint32_t flags;
    const char* expected;
  };
  const Row rows[] = {
      {COleDateTime(2024, 3, 15, 14, 5, 9), 0, "3/15/2024 2:05:09 PM"},
      {COleDateTime(2024, 3, 15, 0, 0, 0), 0, "3/15/2024"},
      {COleDateTime(1899, 12, 30, 9, 30, 0), 0, "9:30:00 AM"},
      {COleDateTime(1899, 12, 30, 0, 0, 0), 0, "12/30/1899"},
      {COleDateTime(2024, 3, 15, 14, 5, 9), VAR_DATEVALUEONLY, "3/15/2024"},
      {COleDateTime(2024, 3, 15, 0, 0, 0), VAR_TIMEVALUEONLY, "12:00:00 AM"},
      {COleDateTime(2024, 2, 30, 0, 0, 0), 0, "Invalid DateTime"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(Utf8(row.date.Format(row.flags)), row.expected);
  }
}

// "%#x" and "%#c" are the user's long date, as a German dashboard variable writes it.
TEST(OleDateTime, LongDateCodesFollowTheUsersLocale) {
  const std::optional<Locale> german = pelmaris::testing::CompiledLocales::Get().Read("de_DE");
  if (!german) PELMARIS_MISSING_PEER("localedef and the de_DE locale source (locales)");
  ScopedLocale scope(*german);
  const COleDateTime date(2024, 3, 5, 14, 7, 9);
  EXPECT_EQ(Utf8(date.Format(u"%#x")), "Dienstag, 5. M\u00e4rz 2024");
  EXPECT_EQ(Utf8(date.Format(u"%#c|%%|%Y")), "Dienstag, 5. M\u00e4rz 2024 14:07:09|%|2024");
}

TEST(Clock, CurrentTimeComesFromTheInstalledClock) {
  FixedClock clock = FixedClock::AtLocal(2024, 3, 15, 8, 30, 5);
  ScopedClock scope(clock);
  COleDateTime now = COleDateTime::GetCurrentTime();
  EXPECT_EQ(now, COleDateTime(2024, 3, 15, 8, 30, 5));
  CTime ctime_now = CTime::GetCurrentTime();
  EXPECT_EQ(ctime_now.GetHour(), 8);
  EXPECT_EQ(ctime_now.GetDay(), 15);
  SYSTEMTIME local = GetLocalSystemTime();
  EXPECT_EQ(local.wYear, 2024);
  EXPECT_EQ(local.wDayOfWeek, 5);  // Friday, Sunday = 0
  EXPECT_EQ(local.wMinute, 30);

  uint32_t start = pelmaris::core::CurrentClock().TickCount();
  clock.Advance(std::chrono::milliseconds(1500));
  EXPECT_EQ(pelmaris::core::CurrentClock().TickCount() - start, 1500u);
  EXPECT_EQ(COleDateTime::GetCurrentTime(), COleDateTime(2024, 3, 15, 8, 30, 6));
}

TEST(CTime, LocalPartsFormatAndSpans) {
  CTime added(1980, 1, 1, 0, 0, 0);
  EXPECT_EQ(added.GetYear(), 1980);
  EXPECT_EQ(added.GetMonth(), 1);
  EXPECT_EQ(added.GetDay(), 1);
  EXPECT_EQ(added.GetHour(), 0);
  EXPECT_EQ(added.GetDayOfWeek(), 3);  // Tuesday
  EXPECT_EQ(Utf8((added + CTimeSpan(0, 13, 4, 5)).Format(u"%Y%m%d%H%M%S")), "19800101130405");
  EXPECT_EQ(Utf8(CTime(0).FormatGmt(u"%Y-%m-%d %H:%M:%S")), "1970-01-01 00:00:00");
  EXPECT_EQ(COleDateTime::FromTimeT(static_cast<std::time_t>(added.GetTime())), COleDateTime(1980, 1, 1, 0, 0, 0));

  struct Row {
    int64_t seconds;
    int64_t days;
    int hours, minutes, seconds_part;
  };
  const Row rows[] = {
      {3900, 0, 1, 5, 0},  // 1 h 5 min: the minutes part is 5
      {14 * 60, 0, 0, 14, 0},
      {16 * 60 + 59, 0, 0, 16, 59},
      {90061, 1, 1, 1, 1},
      {-90, 0, 0, -1, -30},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.seconds);
    CTimeSpan span = CTime(1000000 + row.seconds) - CTime(1000000);
    EXPECT_EQ(span.GetDays(), row.days);
    EXPECT_EQ(span.GetHours(), row.hours);
    EXPECT_EQ(span.GetMinutes(), row.minutes);
    EXPECT_EQ(span.GetSeconds(), row.seconds_part);
  }
}

std::vector<uint8_t> StoreTime(const CTime& time) {
  CMemFile file;
  {
    CArchive archive(&file, CArchive::store);
    archive << time;
    archive.Close();
  }
  return file.Bytes();
}

CTime LoadTime(std::vector<uint8_t> bytes) {
  CMemFile file(std::move(bytes));
  CArchive archive(&file, CArchive::load);
  CTime time;
  archive >> time;
  return time;
}

TEST(CTime, ArchiveFormsBothWays) {
  const std::vector<uint8_t> stored = {0x0A, 0x00, 0x00, 0x80, 0x00, 0xF2, 0x05, 0x2A, 0x01, 0x00, 0x00, 0x00};
  EXPECT_EQ(StoreTime(CTime(int64_t{0x012A05F200})), stored);
  EXPECT_EQ(LoadTime(stored).GetTime(), int64_t{0x012A05F200});
  // The older form: one signed 32-bit count, nothing after it.
  EXPECT_EQ(LoadTime({0x80, 0x1C, 0x0F, 0x13}).GetTime(), 0x130F1C80);
  EXPECT_EQ(LoadTime({0xFF, 0xFF, 0xFF, 0xFF}).GetTime(), -1);
  EXPECT_EQ(LoadTime(StoreTime(CTime(-86400))).GetTime(), -86400);
  for (std::size_t cut = 0; cut < stored.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_THROW(LoadTime(std::vector<uint8_t>(stored.begin(), stored.begin() + static_cast<long>(cut))),
                 CArchiveException);
  }
}

}  // namespace
