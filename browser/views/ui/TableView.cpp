#include "browser/views/ui/TableView.h"

#include <wx/app.h>

#include "browser/views/GridPage.h"
#include "browser/views/ui/WaitDlg.h"
#include "platform/ui/guarded_call.h"

CTableView::CTableView(wxWindow* parent, CPelmarisReaderDoc* doc) : CPageView(parent, doc, "CTableView") {
  m_pPane->SetLoadedHandler([this] { CallAfter(&CTableView::CheckShownPage); });
  m_titleTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { CheckShownPage(); });
}

CTableView::~CTableView() { m_pPane->SetLoadedHandler(nullptr); }

void CTableView::OnUpdate(CCmdTarget*, LPARAM, void*) {
  if (HoldRefreshWhileWaiting(*this, [this] { OnUpdate(nullptr, 0, nullptr); })) return;
  // The cube opened last has a title and field list of its own at once: the table of the cube
  // before must not stand under them while the new one's table is worked out and loads.
  if (m_nPageOpenCount != m_doc.GetOpenCount()) {
    m_nPageOpenCount = m_doc.GetOpenCount();
    if (m_nPageNumber > 0) SetNewestPage(std::string());
  }
  pelmaris::ui::RunGuarded([this] {
    std::string body;
    if (!RefreshGridPage(m_doc, &body)) return;
    SetNewestPage(std::move(body));
    if (IsShownOnScreen()) m_pPane->GetWebView()->SetFocus();
  });
}

void CTableView::SetNewestPage(std::string body) {
  ++m_nPageNumber;
  m_nUntitledChecks = 0;
  m_strNewestBody = std::move(body);
  ShowPage(m_strNewestBody);
}

void CTableView::ShowPage(const std::string& body) { m_pPane->SetPageUtf8(MakeGridDocument(body, m_nPageNumber)); }

// WebKit may report the end of a page it was given before a newer one as the newer page's, or
// keep the older page once the newer one was set while it still loaded: once the pane has
// loaded, the page it holds must be the newest, else the newest is set again.
void CTableView::CheckShownPage() {
  if (m_nPageNumber == 0 || m_pPane->IsLoading() || m_nPageSetAgain == m_nPageNumber) return;
  // The title, not a script: a script's wait would run other events inside this one.
  const wxString title = m_pPane->GetWebView()->GetCurrentTitle();
  if (title == wxString::Format("%d", m_nPageNumber)) return;
  // WebKit may name a page's title only after it has reported the page loaded.
  if (title.empty() && m_nUntitledChecks++ < kUntitledChecks) {
    m_titleTimer.StartOnce(100);
    return;
  }
  m_nUntitledChecks = 0;
  m_nPageSetAgain = m_nPageNumber;
  ShowPage(m_strNewestBody);
}

// Link commands run after WebKit's navigation callback, which must not load a page itself.
bool CTableView::OnNavigate(const pelmaris::ui::NavigationRequest& request) {
  const std::optional<CString> command = LinkCommandOf(CString(request.url.utf8_string()));
  if (!command || !IsGridLink(*command)) return false;
  CallAfter([this, text = *command] { pelmaris::ui::RunGuarded([&] { RunGridLink(m_doc, text); }); });
  return true;
}
