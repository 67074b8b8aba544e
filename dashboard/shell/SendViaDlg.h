#pragma once
// The mail server dialog's values (server, port, secure connection, credentials, sender),
// shown by the dashboard and the task program on their own resources (the control ids).
#include "dashboard/engine/MailSettings.h"
#include "platform/core/dialog_logic.h"

class CSendViaDlg : public CDialogLogic {
 public:
  struct Controls {
    UINT dialog;
    const char16_t* serverLabel;
    const char16_t* portLabel;
    int server, port, secureSmtp, noAuthentication, username, password, from, replyTo;
  };
  static constexpr Controls kDashboardControls{419, u"Server Name:", u"Port Number:", 1037, 1038, 1039, 1044, 1040, 1041, 1042, 1043};
  static constexpr Controls kTaskControls{144, u"Server name:", u"Port number:", 1077, 1078, 1082, 1118, 1015, 1081, 1003, 1043};

  explicit CSendViaDlg(const Controls& controls = kDashboardControls) : CDialogLogic(controls.dialog), m_controls(controls) {}

  const Controls& GetControls() const { return m_controls; }

  // The server part of mail settings (not the subject, recipients or sending method).
  void LoadFromMail(const MailSettings& settings);
  void StoreToMail(MailSettings& settings) const;

  // The credentials are read-only while no authentication is ticked.
  bool OnInitDialog() override;
  // A click on "No Authentication is required": ticking empties user name and password.
  void OnNoAuthentication();
  // Refuses a server or port the mail could not use; the message names the field.
  bool OnOK() override;

  CString m_strServer;
  CString m_strPort;
  bool m_bSecureSMTP = false;
  bool m_bNoAuthentication = false;
  CString m_strUsername;
  CString m_strPassword;
  CString m_strFrom;
  CString m_strReplyTo;

 private:
  void EnableCredentials();

  Controls m_controls;
};
