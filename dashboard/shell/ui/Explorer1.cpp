/*
 * Shows a page in an embedded web pane. Navigate sorts its argument into URL or path, turns a path
 * into a file URL with FileUrlFromPath, and then either loads the result or reloads the page
 * already on show.
 */
#include "dashboard/shell/ui/Explorer1.h"

#include <wx/sizer.h>
#include <wx/webview.h>

#include "platform/core/percent_encoding.h"
#include "platform/ui/wx_text.h"

CString FileUrlFromPath(const CString& path) {
  CString url = u"file://";
  int start = 0;
  while (start <= path.GetLength()) {
    int slash = path.Find(u'/', start);
    if (slash < 0) slash = path.GetLength();
    url += pelmaris::core::PercentEncode(path.Mid(start, slash - start));
    if (slash < path.GetLength()) url += u'/';
    start = slash + 1;
  }
  return url;
}

CExplorer1::CExplorer1(wxWindow* parent, wxWindowID id, const wxSize& size) : wxPanel(parent, id, wxDefaultPosition, size) {
  m_pane = new pelmaris::ui::HtmlPane(this, wxID_ANY, "dashboard");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_pane, 1, wxEXPAND);
  SetSizer(sizer);
  SetMinSize(size);
}

void CExplorer1::Navigate(const CString& url_or_path) {
  const bool is_url = url_or_path.Find(u"://") > 0 || url_or_path.Left(6) == u"about:";
  const wxString url = pelmaris::ui::ToWx(is_url ? url_or_path : FileUrlFromPath(url_or_path));
  if (url == m_pane->GetCurrentUrl() && !m_pane->IsLoading()) {
    m_pane->GetWebView()->Reload(wxWEBVIEW_RELOAD_NO_CACHE);
    return;
  }
  m_pane->LoadUrl(url);
}
