#include "dashboard/shell/SendViaDlg.h"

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
