#pragma once
// The "Send via Email" / "Publish to Blogger" dialog's values: recipients, the mail server
// summary and the subject, with the recipients and server dialogs behind its "..." buttons.
#include "dashboard/engine/PublishSettings.h"
#include "dashboard/shell/VariableMenuDlg.h"

class CSendEmailDlg : public CVariableMenuDlg {
 public:
  static constexpr UINT IDD = 415;
  static constexpr int IDC_SUBJECT = 1020;
  static constexpr int IDC_RECIPIENTS = 1021;
  static constexpr int IDC_SERVER = 1023;
  static constexpr int IDC_SERVER_MORE = 1036;
  static constexpr int IDC_RECIPIENTS_MORE = 1046;
  static constexpr int IDC_RECIPIENTS_LABEL = 1095;
  static constexpr int IDC_SUBJECT_LABEL = 1096;
  static constexpr int IDC_BLOGGER_WEBSITE = 1097;

  explicit CSendEmailDlg(bool blogMode) : CVariableMenuDlg(IDD), m_bBlogMode(blogMode) {}

  // Blog mode: no subject, no recipients dialog; "Blogger's website..." only there.
  bool OnInitDialog() override;
  void OnRecipientsMore();
  void OnServerMore();
  void OnBloggerWebsite();
  // Refuses empty recipients (trimmed in place).
  bool OnOK() override;

  CString& VariableTarget() override { return m_settings.subject; }

  bool m_bBlogMode;
  CString m_strRecipientsLabel = u"Send To (email addresses separated by commas):";
  MailSettings m_settings;  // caption in m_strCaption
};

inline constexpr const char16_t* kBloggerHomePage = u"https://www.blogger.com/";
