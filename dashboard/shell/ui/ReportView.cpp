#include "dashboard/shell/ui/ReportView.h"

#include <wx/sizer.h>

#include "dashboard/shell/ReportPreview.h"
#include "platform/core/percent_encoding.h"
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
  const wxString url = pelmaris::ui::ToWx(pelmaris::core::FileUrlFromPath(*path));
  // Loaded again even when it is the page on display, or still loading: a load under way may
  // have read the files before this render rewrote them.
  m_shownUrl = url;
  m_pane->LoadUrl(url);
}
