#pragma once
// One action of a task: its type decides what the runner does with target.
#include <cstdint>

#include "platform/core/archive.h"

// Action types as stored in task files.
enum : std::int32_t {
  TASK_ACTION_BUILD = 1,
  TASK_ACTION_WORKBOOKS = 2,
  TASK_ACTION_COMMAND = 3,
  TASK_ACTION_EMAIL = 5,
  TASK_ACTION_FTP = 6,
  TASK_ACTION_COPY = 7,
};

class CTaskAction {
 public:
  explicit CTaskAction(std::int32_t type) : type(type) {}
  virtual ~CTaskAction() = default;

  virtual CString GetName() const;
  // The fields after the type, in file order.
  virtual void SerializeFields(CArchive& ar, std::uint32_t version);

  CString target;
  const std::int32_t type;
};
