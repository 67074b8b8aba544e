#include "task/PickerTime.h"

SYSTEMTIME PickerTimeAt(int hour, int minute) {
  SYSTEMTIME time = GetLocalSystemTime();
  time.wHour = static_cast<uint16_t>(hour);
  time.wMinute = static_cast<uint16_t>(minute);
  time.wSecond = 0;
  time.wMilliseconds = 0;
  return time;
}
