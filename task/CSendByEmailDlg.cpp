#include "task/CSendByEmailDlg.h"

#include "task/CTaskServices.h"

CSendByEmailDlg::CSendByEmailDlg(const CTaskServices& services, bool blog_mode)
    : CDialogLogic(IDD), m_bBlog(blog_mode), m_services(services) {}

bool CSendByEmailDlg::OnInitDialog() {
  m_strCaption = m_bBlog ? u"Publish Dashboard To Blogger" : u"Send Dashboard By Email";
  EnableControl(IDC_RECIPIENTS, !m_bBlog);
  return true;
}

void CSendByEmailDlg::OnBrowseDashboard() { BrowseInto(m_services, m_strDashboard, OpenChoice(kDashboardFilter)); }
