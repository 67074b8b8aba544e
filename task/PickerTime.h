#pragma once
// Start times of schedules as the trigger dialogs exchange them.
#include "platform/core/ctime.h"

// The current local date and time with the start hour and minute of a schedule.
SYSTEMTIME PickerTimeAt(int hour, int minute);
