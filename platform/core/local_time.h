#pragma once
// Local time through the C library, in the one form every date class of core uses.
#include <ctime>

namespace pelmaris::core {

// Seconds since 1970 UTC of a local date and time (month 1..12; parts out of range roll over as
// mktime does); dst = -1 lets the C library decide whether daylight time applies. -1 when the
// C library cannot represent the moment.
std::time_t TimeFromLocalParts(int year, int month, int day, int hour, int minute, int second, int dst = -1);
// The local date and time of a moment.
std::tm LocalParts(std::time_t time);

}  // namespace pelmaris::core
