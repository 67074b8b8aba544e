#include "browser/views/ui/PageView.h"

#include <wx/sizer.h>

#include "browser/document/QueryWorker.h"
#include "browser/views/ui/BrowserPages.h"

CPageView::CPageView(wxWindow* parent, CPelmarisReaderDoc* doc, const char* class_name)
    : CView(parent, doc, class_name), m_doc(*doc), m_pPane(nullptr) {
  RegisterBrowserPages();
  m_pPane = new pelmaris::ui::HtmlPane(this, wxID_ANY, kBrowserProgram);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_pPane, 1, wxEXPAND);
  SetSizer(sizer);
  // A link clicked while work runs on a worker is held: it goes nowhere.
  m_pPane->SetNavigationHandler(
      [this](const pelmaris::ui::NavigationRequest& request) { return IsWaitingForWorker() || OnNavigate(request); });
}

// The pane outlives the views' own members while they are destroyed.
CPageView::~CPageView() { m_pPane->SetNavigationHandler(nullptr); }
