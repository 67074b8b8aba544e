#include "task/CFtpDlg.h"

#include "platform/core/whole_path.h"

#include "task/CTaskServices.h"

void CFtpDlg::OnBrowseDashboard() { BrowseInto(m_services, m_strDashboard, OpenChoice(kDashboardFilter)); }

bool CFtpDlg::OnOK() {
  m_strDashboard = pelmaris::core::WholePath(m_strDashboard);
  return true;
}
