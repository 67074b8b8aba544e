#pragma once
#include "task/CTaskAction.h"

// Copies a dashboard's page to a file.
class CCopyReportAction : public CTaskAction {
 public:
  CCopyReportAction() : CTaskAction(TASK_ACTION_COPY) {}
  CString GetName() const override { return u"Copy Dashboard to Folder"; }
  void SerializeFields(CArchive& ar, std::uint32_t version) override;

  CString destFile;
  std::int32_t copyDependenciesToo = 0;
};
