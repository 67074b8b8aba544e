#include "task/CCopyReportDlg.h"

#include "task/FileChoice.h"

void CCopyReportDlg::OnBrowseDashboard() { BrowseInto(m_strDashboard, OpenChoice(kDashboardFilter)); }

void CCopyReportDlg::OnBrowseDestination() {
  BrowseInto(m_strDestFile, SaveChoice(kHtmlFilter, u"htm"));
}
