/*
 * Lists the ODBC data sources of the system and of the user on two pages and hands back the name
 * picked on one of them. Both pages are filled when the sheet opens; after that OK or a
 * double-click sets m_strDsn of the active page and empties the other's, so at most one of the two
 * holds a name. The remaining functions find the odbc.ini files and open them in the desktop's
 * editor.
 */
#include "designer/sources/DSNPropertySheet.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "designer/sources/SourcesIds.h"
#include "platform/core/process.h"
#include "platform/core/ui_services.h"
#include "platform/data/odbc_data_sources.h"

namespace {

// Whether the user may write the file; a missing one is created empty when its folder allows.
bool CreateWritable(const CString& path, mode_t mode) {
  // The mode counts only when the call creates the file; an existing one keeps its permissions.
  const int fd = ::open(path.ToUtf8().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, mode);  // never truncates
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

void CPSParent::FillDataSourceList() {
  m_rows.clear();
  // The index refers to the rows just dropped, so it must not survive a refill.
  m_nSelected = -1;
  const auto list = pelmaris::data::ListDataSources(m_bSystem, kMaxDataSources);
  for (const auto& line : list.diagnostics) AfxMessageBox(CString(line), MB_OK);
  for (const auto& entry : list.entries) m_rows.push_back({CString(entry.name), CString(entry.description)});
  std::stable_sort(m_rows.begin(), m_rows.end(), [](const Row& a, const Row& b) {
    // The comment is part of the key, so "Sales" and "sales" tie on the name and are ordered by
    // their comments.
    return (a.name + u"=" + a.comment).CompareNoCase(b.name + u"=" + b.comment) < 0;
  });
}

void CPSParent::OnOK(bool active) {
  m_strDsn.Empty();
  if (active && m_nSelected >= 0 && m_nSelected < static_cast<int>(m_rows.size())) m_strDsn = m_rows[m_nSelected].name;
}

void CPSParent::OnAdministrator() {
  if (!m_bSystem) {
    pelmaris::core::OpenWithDesktopOrSay(UserOdbcIniPath());
    return;
  }
  const CString path = SystemOdbcIniPath();
  if (!CreateWritable(path, 0644)) {
    AfxMessageBox(u"You may not change the system data sources: " + path +
                      u" opens read-only.\r\n\r\nAsk your administrator to add or change a system data source.",
                  MB_OK | MB_ICONINFORMATION);
  }
  pelmaris::core::OpenWithDesktopOrSay(path);
}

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
  // Without a valid row the double-click changes nothing and the sheet stays open.
  if (page.m_nSelected < 0 || page.m_nSelected >= static_cast<int>(page.m_rows.size())) return;
  m_pageSystem.m_strDsn.Empty();
  m_pageUser.m_strDsn.Empty();
  page.m_strDsn = page.m_rows[page.m_nSelected].name;
  EndDialog(IDOK);
}

CString UserOdbcIniPath() {
  const CString path(pelmaris::data::DataSourceFile(false));
  // The result is ignored: the path is returned even when the file could not be created.
  CreateWritable(path, 0600);
  return path;
}

CString SystemOdbcFolder() {
  const std::filesystem::path file(pelmaris::data::DataSourceFile(true));
  return CString(file.parent_path().string());
}

CString SystemOdbcIniPath() { return CString(pelmaris::data::DataSourceFile(true)); }
