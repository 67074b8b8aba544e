/*
 * Edits one MailSettings and leaves the details to two modal dialogs. Each starts from the current
 * values, and its results reach m_settings only on IDOK, so Cancel changes nothing.
 */
#include "dashboard/shell/SendEmailDlg.h"

#include "dashboard/engine/RunTask.h"
#include "dashboard/shell/SendToDlg.h"
#include "dashboard/shell/SettingsFieldChecks.h"
#include "dashboard/shell/SendViaDlg.h"
#include "platform/core/process.h"

bool CSendEmailDlg::OnInitDialog() {
  for (const int id : {IDC_VARIABLE_BUTTON, IDC_SUBJECT_LABEL, IDC_SUBJECT, IDC_RECIPIENTS_MORE}) EnableControl(id, !m_bBlogMode);
  ShowControl(IDC_BLOGGER_WEBSITE, m_bBlogMode);
  return true;
}

void CSendEmailDlg::OnRecipientsMore() {
  CSendToDlg dlg(m_settings.to);
  dlg.m_nSendMethod = m_settings.sendMethod;
  if (RunModal(dlg) != IDOK) return;
  m_settings.to = dlg.m_strRecipients;
  m_settings.sendMethod = dlg.m_nSendMethod;
}

void CSendEmailDlg::OnServerMore() {
  CSendViaDlg dlg;
  dlg.LoadFromMail(m_settings);
  if (RunModal(dlg) != IDOK) return;
  dlg.StoreToMail(m_settings);
}

void CSendEmailDlg::OnBloggerWebsite() { pelmaris::core::OpenWithDesktopOrSay(kBloggerHomePage); }

bool CSendEmailDlg::OnOK() {
  // The checks stop at the first failure, so one message appears at a time: recipients, then
  // server, then port.
  return CheckEmailRecipients(m_settings.to) && CheckServerField(u"Send Via server", m_settings.server) &&
         CheckPortField(u"Send Via port", m_settings.port);
}
