#include "designer/sources/DSNPropertySheet.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "designer/sources/SourcesIds.h"
#include "platform/core/process.h"
#include "platform/core/ui_services.h"
#include "platform/data/odbc_data_sources.h"

void CPSParent::FillDataSourceList() {
  m_rows.clear();
  m_nSelected = -1;
  const auto list = pelmaris::data::ListDataSources(m_bSystem, kMaxDataSources);
  for (const auto& line : list.diagnostics) AfxMessageBox(CString(line), MB_OK);
  for (const auto& entry : list.entries) m_rows.push_back({CString(entry.name), CString(entry.description)});
  std::stable_sort(m_rows.begin(), m_rows.end(), [](const Row& a, const Row& b) {
    return (a.name + u"=" + a.comment).CompareNoCase(b.name + u"=" + b.comment) < 0;
  });
}

void CPSParent::OnOK(bool active) {
  m_strDsn.Empty();
  if (active && m_nSelected >= 0 && m_nSelected < static_cast<int>(m_rows.size())) m_strDsn = m_rows[m_nSelected].name;
}

void CPSParent::OnAdministrator() { pelmaris::core::OpenWithDesktop(UserOdbcIniPath()); }

CDSNPropertySheet::CDSNPropertySheet() : CDialogLogic(IDD_DSN_PAGE) {}

bool CDSNPropertySheet::OnInitDialog() {
  m_pageSystem.FillDataSourceList();
  m_pageUser.FillDataSourceList();
  return true;
}

bool CDSNPropertySheet::OnOK() {
  m_pageSystem.OnOK(m_nActivePage == 0);
  m_pageUser.OnOK(m_nActivePage == 1);
  return true;
}

void CDSNPropertySheet::OnDblclkList() {
  CPSParent& page = ActivePage();
  if (page.m_nSelected < 0 || page.m_nSelected >= static_cast<int>(page.m_rows.size())) return;
  m_pageSystem.m_strDsn.Empty();
  m_pageUser.m_strDsn.Empty();
  page.m_strDsn = page.m_rows[page.m_nSelected].name;
  EndDialog(IDOK);
}

CString UserOdbcIniPath() {
  const char* configured = std::getenv("ODBCINI");
  const char* home = std::getenv("HOME");
  const std::string path = configured && *configured ? configured : std::string(home ? home : "") + "/.odbc.ini";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);  // never truncates
  if (fd >= 0) ::close(fd);
  return CString(path);
}
