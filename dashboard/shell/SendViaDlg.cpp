#include "dashboard/shell/SendViaDlg.h"

#include "dashboard/engine/RunTask.h"
#include "dashboard/shell/SettingsFieldChecks.h"

namespace {

CString FieldName(const char16_t* label) { return CString(label).TrimRight(u':'); }

}  // namespace

bool CSendViaDlg::OnInitDialog() {
  EnableCredentials();
  return true;
}

void CSendViaDlg::OnNoAuthentication() {
  EnableCredentials();
  if (!m_bNoAuthentication) return;
  m_strUsername.Empty();
  m_strPassword.Empty();
}

void CSendViaDlg::EnableCredentials() {
  EnableControl(m_controls.username, !m_bNoAuthentication);
  EnableControl(m_controls.password, !m_bNoAuthentication);
}

bool CSendViaDlg::OnOK() {
  return CheckServerField(FieldName(m_controls.serverLabel), m_strServer) &&
         CheckPortField(FieldName(m_controls.portLabel), m_strPort);
}
