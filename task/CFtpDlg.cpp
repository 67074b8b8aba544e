#include "task/CFtpDlg.h"

#include "task/CTaskServices.h"

void CFtpDlg::OnBrowseDashboard() { BrowseInto(m_services, m_strDashboard, OpenChoice(kDashboardFilter)); }

bool CFtpDlg::OnOK() {
  m_strDashboard = WholeTypedPath(m_strDashboard);
  return true;
}
