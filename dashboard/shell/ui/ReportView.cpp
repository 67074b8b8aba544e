#include "dashboard/shell/ui/ReportView.h"

#include <webkit2/webkit2.h>

#include <wx/sizer.h>

#include "dashboard/shell/ReportPreview.h"
#include "platform/core/percent_encoding.h"
#include "platform/ui/wx_text.h"

CReportView::CReportView(wxWindow* parent, CDashboardDoc* document) : CView(parent, document, "CReportView") {
  m_pane = new pelmaris::ui::HtmlPane(this, wxID_ANY, "dashboard");
  // Every render rewrites its pages and pictures under the same names: a cached picture would
  // show the previous render.
  auto* web_view = static_cast<WebKitWebView*>(m_pane->GetWebView()->GetNativeBackend());
  webkit_web_context_set_cache_model(webkit_web_view_get_context(web_view), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_pane, 1, wxEXPAND);
  SetSizer(sizer);
}

void CReportView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CReportView::OnUpdate(CCmdTarget*, LPARAM, void*) {
  const auto path = PreviewPagePath(*static_cast<CDashboardDoc*>(GetDocument()));
  if (!path) return;
  const wxString url = pelmaris::ui::ToWx(pelmaris::core::FileUrlFromPath(*path));
  // Loaded again even when it is the page on display, or still loading: a load under way may
  // have read the files before this render rewrote them.
  m_shownUrl = url;
  m_pane->LoadUrl(url);
}
