/*
 * Sets up the dialog for a mail or a blog post and makes the dashboard path whole on OK.
 */
#include "task/CSendByEmailDlg.h"

#include "platform/core/whole_path.h"

#include "task/CTaskServices.h"

CSendByEmailDlg::CSendByEmailDlg(const CTaskServices& services, bool blog_mode)
    : CDialogLogic(IDD), m_bBlog(blog_mode), m_services(services) {
  // A new mail action's server: plain SMTP.
  m_settings.port = u"25";
  // These are starting values: m_settings is public, so a caller can replace them before the
  // dialog runs.
  m_settings.ssl = false;
}

bool CSendByEmailDlg::OnInitDialog() {
  m_strCaption = m_bBlog ? u"Publish Dashboard To Blogger" : u"Send Dashboard By Email";
  EnableControl(IDC_RECIPIENTS, !m_bBlog);
  return true;
}

void CSendByEmailDlg::OnBrowseDashboard() { BrowseInto(m_services, m_strDashboard, OpenChoice(kDashboardFilter)); }

bool CSendByEmailDlg::OnOK() {
  m_strDashboard = pelmaris::core::WholePath(m_strDashboard);
  return true;
}
