#include "platform/core/local_time.h"

namespace pelmaris::core {

std::time_t TimeFromLocalParts(int year, int month, int day, int hour, int minute, int second, int dst) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  parts.tm_isdst = dst;
  return std::mktime(&parts);
}

std::tm LocalParts(std::time_t time) {
  std::tm parts{};
  localtime_r(&time, &parts);
  return parts;
}

}  // namespace pelmaris::core
