// The mail dialog's two settings buttons, on the dashboard program's own dialogs.
#include "dashboard/shell/SendToDlg.h"
#include "dashboard/shell/SendViaDlg.h"
#include "task/CSendByEmailDlg.h"

void CSendByEmailDlg::OnRecipients() {
  CSendToDlg dlg(m_strTo, CSendToDlg::kTaskControls);
  dlg.m_nSendMethod = m_nSendMethod;
  if (RunModal(dlg) != IDOK) return;
  m_strTo = dlg.m_strRecipients;
  m_nSendMethod = dlg.m_nSendMethod;
}

void CSendByEmailDlg::OnServerSettings() {
  CSendViaDlg dlg(CSendViaDlg::kTaskControls);
  dlg.m_strServer = m_strServer;
  dlg.m_strPort = m_strPort;
  dlg.m_bSecureSMTP = m_bSecure;
  dlg.m_bNoAuthentication = m_bNoAuthentication;
  dlg.m_strUsername = m_strUsername;
  dlg.m_strPassword = m_strPassword;
  dlg.m_strFrom = m_strFrom;
  dlg.m_strReplyTo = m_strReplyTo;
  if (RunModal(dlg) != IDOK) return;
  m_strServer = dlg.m_strServer;
  m_strPort = dlg.m_strPort;
  m_bSecure = dlg.m_bSecureSMTP;
  m_bNoAuthentication = dlg.m_bNoAuthentication;
  m_strUsername = dlg.m_strUsername;
  m_strPassword = dlg.m_strPassword;
  m_strFrom = dlg.m_strFrom;
  m_strReplyTo = dlg.m_strReplyTo;
}
