#include "task/CCopyReportDlg.h"

#include "task/CTaskServices.h"

void CCopyReportDlg::OnBrowseDashboard() { BrowseInto(m_services, m_strDashboard, OpenChoice(kDashboardFilter)); }

void CCopyReportDlg::OnBrowseDestination() {
  BrowseInto(m_services, m_strDestFile, SaveChoice(kHtmlFilter, u"htm"));
}

bool CCopyReportDlg::OnOK() {
  m_strDashboard = WholeTypedPath(m_strDashboard);
  m_strDestFile = WholeDestination(m_strDestFile);
  return true;
}
