/*
 * Names the plain action types and stores or loads target, the first field after the type; derived
 * actions call this before their own fields.
 */
#include "task/CTaskAction.h"

CString CTaskAction::GetName() const {
  switch (type) {
    case TASK_ACTION_BUILD: return u"Build cube";
    case TASK_ACTION_WORKBOOKS: return u"Refresh Excel workbooks";
    case TASK_ACTION_COMMAND: return u"Execute a command";
    default: return u"unknown";
  }
}

void CTaskAction::SerializeFields(CArchive& ar, std::uint32_t /*version*/) {
  if (ar.IsStoring()) {
    ar << target;
  } else {
    ar >> target;
  }
}
