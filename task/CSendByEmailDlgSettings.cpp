// The mail dialog's two settings buttons, on the dashboard program's own dialogs.
#include "dashboard/shell/SendToDlg.h"
#include "dashboard/shell/SendViaDlg.h"
#include "task/CSendByEmailDlg.h"

void CSendByEmailDlg::OnRecipients() {
  CSendToDlg dlg(m_settings.to, CSendToDlg::kTaskControls);
  dlg.m_nSendMethod = m_settings.sendMethod;
  if (RunModal(dlg) != IDOK) return;
  m_settings.to = dlg.m_strRecipients;
  m_settings.sendMethod = dlg.m_nSendMethod;
}

void CSendByEmailDlg::OnServerSettings() {
  CSendViaDlg dlg(CSendViaDlg::kTaskControls);
  dlg.LoadFromMail(m_settings);
  if (RunModal(dlg) != IDOK) return;
  dlg.StoreToMail(m_settings);
}
