#pragma once
#include "dashboard/engine/MailSettings.h"
#include "task/CTaskAction.h"

// Publishes a dashboard by mail, or to a blog when blogger is set.
class CSendByEmailAction : public CTaskAction {
 public:
  CSendByEmailAction() : CTaskAction(TASK_ACTION_EMAIL) {}
  CString GetName() const override;
  void SerializeFields(CArchive& ar, std::uint32_t version) override;
  // The fields the mail dialog edits (all but the dashboard and the blog flag).
  MailSettings GetMailSettings() const;
  void SetMailSettings(const MailSettings& settings);

  std::uint8_t blogger = 0;
  CString subject;
  CString from;
  CString replyTo;
  CString to;
  std::int32_t sendMethod = 0;
  CString server;
  CString username;
  CString password;  // stored in the clear: the file layout is shared; the file is 0600
  CString port;
  std::int32_t ssl = 0;
  std::int32_t noAuthentication = 0;
};
