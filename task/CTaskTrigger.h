#pragma once
// One schedule of a task, held as the scheduler's own trigger record.
#include "platform/core/cstring.h"
#include "platform/scheduler/task_trigger.h"

using pelmaris::scheduler::TASK_TRIGGER;

class CTaskTrigger {
 public:
  // kind 1 daily, 2 weekly, 3 monthly on dates; 0 for a record about to be read from a work
  // item. Begins today at the current hour and minute.
  explicit CTaskTrigger(int kind);

  CString GetTypeName() const;
  // "at " and the start time in the user's time format.
  CString GetStartText() const;
  CString GetDescription() const;

  TASK_TRIGGER m_trigger;
};
