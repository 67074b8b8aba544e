#include "dashboard/shell/ui/ReportView.h"

#include <wx/sizer.h>

#include "dashboard/shell/ReportPreview.h"
#include "platform/ui/wx_text.h"

CReportView::CReportView(wxWindow* parent, CDashboardDoc* document) : CView(parent, document, "CReportView") {
  m_pane = new pelmaris::ui::HtmlPane(this, wxID_ANY, "dashboard");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_pane, 1, wxEXPAND);
  SetSizer(sizer);
}

void CReportView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CReportView::OnUpdate(CCmdTarget*, LPARAM, void*) {
  const auto path = PreviewPagePath(*static_cast<CDashboardDoc*>(GetDocument()));
  if (!path) return;
  const wxString url = pelmaris::ui::ToWx(FileUrl(*path));
  // WebKit would serve the pictures of the previous render from its cache.
  // A load still under way reads the new file anyway.
  if (url == m_shownUrl) {
    if (!m_pane->IsLoading()) m_pane->GetWebView()->Reload(wxWEBVIEW_RELOAD_NO_CACHE);
    return;
  }
  m_shownUrl = url;
  m_pane->LoadUrl(url);
}
