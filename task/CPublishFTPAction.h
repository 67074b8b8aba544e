#pragma once
#include "task/CTaskAction.h"

// Uploads a dashboard by FTP.
class CPublishFTPAction : public CTaskAction {
 public:
  CPublishFTPAction() : CTaskAction(TASK_ACTION_FTP) {}
  CString GetName() const override { return u"Publish Dashboard to FTP site"; }
  void SerializeFields(CArchive& ar, std::uint32_t version) override;

  CString server;
  CString username;
  CString password;  // stored in the clear: the file layout is shared; the file is 0600
  CString port;
  std::int32_t ssl = 0;
  CString destFile;
  std::int32_t uploadDependencies = 0;
};
