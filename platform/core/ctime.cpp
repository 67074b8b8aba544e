#include "platform/core/ctime.h"

#include <chrono>
#include <cwchar>
#include <string>

#include "platform/core/archive.h"
#include "platform/core/clock.h"
#include "platform/core/local_time.h"
#include "platform/core/locale.h"
#include "platform/core/ole_date_time.h"

namespace {

// Marks the 64-bit archive form of a time; any other first value is an old 32-bit time.
constexpr uint32_t kTime64Marker = 0x8000000A;
// A formatted date longer than this is a runaway format, not a date.
constexpr std::size_t kMaxFormattedLength = 1 << 16;

// The user's long date of the parts, as strftime text that writes it.
std::wstring LongDatePattern(const std::tm& parts) {
  const COleDateTime date(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, 0, 0, 0);
  std::wstring pattern;
  for (wchar_t ch : pelmaris::core::Locale::Current().FormatLongDate(date).ToWide()) pattern += ch == L'%' ? L"%%" : std::wstring(1, ch);
  return pattern;
}

// Windows' "#" flag: no leading zeros on numbers, long forms of %c and %x. glibc spells the
// first "%-"; it has no long forms: they are the locale service's long date.
std::wstring TranslateHashFlags(std::wstring_view format, const std::tm& parts) {
  std::wstring out;
  for (std::size_t pos = 0; pos < format.size(); ++pos) {
    bool hash_code = format[pos] == L'%' && pos + 2 < format.size() && format[pos + 1] == L'#';
    if (!hash_code) {
      out += format[pos];
      if (format[pos] == L'%' && pos + 1 < format.size()) out += format[++pos];  // keeps "%%" whole
      continue;
    }
    wchar_t code = format[pos + 2];
    pos += 2;
    if (code == L'c') {
      out += LongDatePattern(parts) + L" %H:%M:%S";
    } else if (code == L'x') {
      out += LongDatePattern(parts);
    } else if (std::wstring_view(L"dHIjmMSUwWyY").find(code) != std::wstring_view::npos) {
      out += L"%-";
      out += code;
    } else {
      out += L'%';
      out += code;
    }
  }
  return out;
}

SYSTEMTIME SystemTimeFromTm(const std::tm& parts, int milliseconds) {
  SYSTEMTIME time;
  time.wYear = static_cast<uint16_t>(parts.tm_year + 1900);
  time.wMonth = static_cast<uint16_t>(parts.tm_mon + 1);
  time.wDayOfWeek = static_cast<uint16_t>(parts.tm_wday);
  time.wDay = static_cast<uint16_t>(parts.tm_mday);
  time.wHour = static_cast<uint16_t>(parts.tm_hour);
  time.wMinute = static_cast<uint16_t>(parts.tm_min);
  time.wSecond = static_cast<uint16_t>(parts.tm_sec);
  time.wMilliseconds = static_cast<uint16_t>(milliseconds);
  return time;
}

}  // namespace

namespace pelmaris::core {

CString FormatStrftime(const std::tm& parts, const char16_t* format) {
  // A trailing blank makes a result of 0 mean "buffer too small", never "empty result".
  std::wstring pattern = TranslateHashFlags(CString(format).ToWide(), parts) + L" ";
  for (std::size_t size = 256; size <= kMaxFormattedLength; size *= 4) {
    std::wstring buffer(size, L'\0');
    std::size_t length = std::wcsftime(buffer.data(), size, pattern.c_str(), &parts);
    if (length > 0) return CString(buffer.substr(0, length - 1));
  }
  return CString();
}

}  // namespace pelmaris::core

SYSTEMTIME GetLocalSystemTime() {
  auto now = pelmaris::core::CurrentClock().Now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return SystemTimeFromTm(pelmaris::core::LocalParts(seconds),
                          static_cast<int>(milliseconds < 0 ? milliseconds + 1000 : milliseconds));
}

CTimeSpan::CTimeSpan(int64_t days, int hours, int minutes, int seconds)
    : span_(((days * 24 + hours) * 60 + minutes) * 60 + seconds) {}

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst) {
  std::time_t time = pelmaris::core::TimeFromLocalParts(year, month, day, hour, minute, second, dst);
  time_ = time == static_cast<std::time_t>(-1) ? 0 : time;
}

CTime::CTime(const SYSTEMTIME& time, int dst)
    : CTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond, dst) {}

CTime CTime::GetCurrentTime() { return CTime(static_cast<int64_t>(pelmaris::core::CurrentTimeT())); }

std::tm CTime::Local() const { return pelmaris::core::LocalParts(static_cast<std::time_t>(time_)); }

bool CTime::GetAsSystemTime(SYSTEMTIME& time) const {
  time = SystemTimeFromTm(Local(), 0);
  return true;
}

CString CTime::Format(const char16_t* format) const { return pelmaris::core::FormatStrftime(Local(), format); }

CString CTime::FormatGmt(const char16_t* format) const {
  std::time_t time = static_cast<std::time_t>(time_);
  std::tm parts{};
  gmtime_r(&time, &parts);
  return pelmaris::core::FormatStrftime(parts, format);
}

CArchive& operator<<(CArchive& archive, const CTime& time) {
  archive.WriteUInt32(kTime64Marker);
  archive.WriteInt64(time.GetTime());
  return archive;
}

CArchive& operator>>(CArchive& archive, CTime& time) {
  uint32_t first = archive.ReadUInt32();
  if (first == kTime64Marker) {
    time = CTime(archive.ReadInt64());
  } else {
    time = CTime(static_cast<int64_t>(static_cast<int32_t>(first)));
  }
  return archive;
}
