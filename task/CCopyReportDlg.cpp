#include "task/CCopyReportDlg.h"

#include "platform/core/whole_path.h"

#include "task/CTaskServices.h"

void CCopyReportDlg::OnBrowseDashboard() { BrowseInto(m_services, m_strDashboard, OpenChoice(kDashboardFilter)); }

void CCopyReportDlg::OnBrowseDestination() {
  BrowseInto(m_services, m_strDestFile, SaveChoice(kHtmlFilter, u"htm"));
}

bool CCopyReportDlg::OnOK() {
  m_strDashboard = pelmaris::core::WholePath(m_strDashboard);
  m_strDestFile = pelmaris::core::WholeDestination(m_strDestFile);
  return true;
}
