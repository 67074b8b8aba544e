#pragma once
#include "dashboard/engine/MailSettings.h"
#include "platform/core/dialog_logic.h"

class CTaskServices;

// "Send Dashboard By Email" / "Publish Dashboard To Blogger": the mail action's message and server.
class CSendByEmailDlg : public CDialogLogic {
 public:
  enum { IDD = 140, IDC_DASHBOARD = 1003, IDC_BROWSE = 1069, IDC_SUBJECT = 1071, IDC_TO = 1074,
         IDC_RECIPIENTS = 1085, IDC_SERVER = 1077, IDC_SERVER_SETTINGS = 1088 };
  CSendByEmailDlg(const CTaskServices& services, bool blog_mode);

  // Paths typed relative are made whole against the folder the user sees.
  bool OnOK() override;

  bool OnInitDialog() override;
  void OnBrowseDashboard();
  // 1085: the recipients and the sending method, through the dashboard's recipients dialog.
  // 1088: the mail server settings, through its server dialog. Both are defined with the
  // dashboard's dialogs (library task_mail_dialogs).
  void OnRecipients();
  void OnServerSettings();
  // Mail recipients change only through the recipients dialog; a blog's address is typed.
  bool IsRecipientsReadOnly() const { return !m_bBlog; }

  bool m_bBlog;
  CString m_strDashboard;
  // Subject, recipients, server and account, in the form the dashboard's mail dialogs edit.
  MailSettings m_settings;

 private:
  const CTaskServices& m_services;
};
