#include "task/CFtpDlg.h"

#include "task/FileChoice.h"

void CFtpDlg::OnBrowseDashboard() { BrowseInto(m_strDashboard, OpenChoice(kDashboardFilter)); }
