/*
 * Holds an editable copy of the server part of a MailSettings. LoadFromMail fills the fields
 * before the dialog is shown and StoreToMail writes them back when the caller accepts the result;
 * the two must cover the same fields, or an edit is lost.
 */
#include "dashboard/shell/SendViaDlg.h"

#include "dashboard/shell/SettingsFieldChecks.h"

namespace {

// Makes a label fit into a message sentence: "Port Number:" becomes "Port Number".
CString FieldName(const char16_t* label) { return CString(label).TrimRight(u':'); }

}  // namespace

void CSendViaDlg::LoadFromMail(const MailSettings& settings) {
  m_strServer = settings.server;
  m_strPort = settings.port;
  m_bSecureSMTP = settings.ssl;
  m_bNoAuthentication = settings.noAuthentication;
  m_strUsername = settings.username;
  m_strPassword = settings.password;
  m_strFrom = settings.from;
  m_strReplyTo = settings.replyTo;
}

void CSendViaDlg::StoreToMail(MailSettings& settings) const {
  settings.server = m_strServer;
  settings.port = m_strPort;
  settings.ssl = m_bSecureSMTP;
  settings.noAuthentication = m_bNoAuthentication;
  settings.username = m_strUsername;
  settings.password = m_strPassword;
  settings.from = m_strFrom;
  settings.replyTo = m_strReplyTo;
}

bool CSendViaDlg::OnInitDialog() {
  EnableCredentials();
  return true;
}

void CSendViaDlg::OnNoAuthentication() {
  EnableCredentials();
  // Unticking only enables the two fields again; what ticking emptied does not come back.
  if (!m_bNoAuthentication) return;
  m_strUsername.Empty();
  m_strPassword.Empty();
}

void CSendViaDlg::EnableCredentials() {
  EnableControl(m_controls.username, !m_bNoAuthentication);
  EnableControl(m_controls.password, !m_bNoAuthentication);
}

bool CSendViaDlg::OnOK() {
  // A bad server is reported first, and the port is not looked at until the server passes.
  return CheckServerField(FieldName(m_controls.serverLabel), m_strServer) &&
         CheckPortField(FieldName(m_controls.portLabel), m_strPort);
}
