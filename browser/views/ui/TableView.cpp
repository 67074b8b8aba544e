#include "browser/views/ui/TableView.h"

#include <wx/app.h>

#include "browser/views/GridPage.h"
#include "platform/ui/guarded_call.h"

CTableView::CTableView(wxWindow* parent, CPelmarisReaderDoc* doc) : CPageView(parent, doc, "CTableView") {
  m_pCover = new wxPanel(m_pPane);
  m_pCover->SetBackgroundColour(*wxWHITE);
  m_pCover->Hide();
  m_pPane->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    if (m_pCover->IsShown()) m_pCover->SetSize(m_pPane->GetClientSize());
  });
  m_pPane->SetLoadedHandler([this] { CallAfter(&CTableView::CheckShownPage); });
  m_titleTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { CheckShownPage(); });
  m_loadWaitTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ShowLoadWait(); });
  m_revealTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { RevealOnceReplaced(); });
}

CTableView::~CTableView() {
  m_pPane->SetLoadedHandler(nullptr);
  if (m_pLoadWait != nullptr) {
    m_pLoadWait->HideNow();
    m_pLoadWait->Destroy();
  }
}

void CTableView::OnUpdate(CCmdTarget*, LPARAM, void*) {
  if (HoldRefreshWhileWaiting(*this, [this] { OnUpdate(nullptr, 0, nullptr); })) return;
  // The cube opened last has a title and field list of its own at once: the table of the cube
  // before must not stand under them while the new one's table is worked out and loads.
  if (m_nPageOpenCount != m_doc.GetOpenCount()) {
    m_nPageOpenCount = m_doc.GetOpenCount();
    if (m_nPageNumber > 0) PutAwayPage();
  }
  // Another view took the pane's place: a table still loading ends there, and none of an
  // older state shows when the grid comes back.
  if (m_doc.GetViewType() != 1) {
    if (!m_strNewestBody.empty()) PutAwayPage();
    return;
  }
  pelmaris::ui::RunGuarded([this] { RefreshTable(); });
}

void CTableView::RefreshTable() {
  const int open_count = m_doc.GetOpenCount();
  const CString shown_mdx = m_strPageMdx;
  std::string shown;  // the table put away for this query, back when the query fails
  CString asked;
  const auto asking = [&](const CString& mdx) {
    asked = mdx;
    if (mdx == m_strPageMdx || m_strNewestBody.empty()) return;
    shown.swap(m_strNewestBody);
    PutAwayPage();
  };
  std::string body;
  if (!RefreshGridPage(m_doc, &body, asking)) {
    // The pane keeps what it showed: a failed query, or a cellset that could not be read.
    if (!shown.empty() && open_count == m_doc.GetOpenCount()) {
      SetNewestPage(std::move(shown));
      m_strPageMdx = shown_mdx;
    }
    return;
  }
  SetNewestPage(std::move(body));
  m_strPageMdx = asked;
  if (IsShownOnScreen()) m_pPane->GetWebView()->SetFocus();
}

void CTableView::PutAwayPage() {
  // WebKit shows a page until a newer one has painted, which takes a while even for a short
  // table (seconds for a long one, whose parser holds the web process): a white panel covers
  // the web view at once, however soon the next answer comes, until the blank page, or the
  // newest, has loaded. The web view itself stays shown, since WebKit all but stops loading a
  // hidden one.
  const bool cover = m_pPane->IsLoading() || m_nNewestLength > 0;
  SetNewestPage(std::string());
  m_strPageMdx.Empty();
  if (!cover) return;
  m_nPutAwayPage = m_nPageNumber;
  m_pCover->SetSize(m_pPane->GetClientSize());
  m_pCover->Show();
  m_pCover->Raise();
  m_revealTimer.Start(kRevealMilliseconds);
}

bool CTableView::IsCovered() const { return m_pCover->IsShown(); }

// The blank page is what WebKit shows once it has loaded it or moved on to a newer one (a
// page's title is its number); the newest page, once loaded.
void CTableView::RevealOnceReplaced() {
  long shown = 0;
  if (!m_pPane->GetWebView()->GetCurrentTitle().ToLong(&shown) || shown < m_nPutAwayPage) return;
  if (shown == m_nPutAwayPage && m_pPane->GetWebView()->IsBusy()) return;
  if (shown == m_nPageNumber && !ShowsNewestPage()) return;
  m_revealTimer.Stop();
  m_pCover->Hide();
}

void CTableView::SetNewestPage(std::string body) {
  ++m_nPageNumber;
  m_nUntitledChecks = 0;
  m_nNewestLength = body.size();
  m_strNewestBody = std::move(body);
  ShowPage(m_strNewestBody);
  // A page of many rows may take WebKit longer to show than its query took: past the time a
  // query may take unannounced, "Please wait..." stands until the table is there.
  HideLoadWait();
  if (!m_strNewestBody.empty()) m_loadWaitTimer.StartOnce(static_cast<int>(kQuietWait.count()));
}

void CTableView::ShowPage(const std::string& body) { m_pPane->SetPageUtf8(MakeGridDocument(body, m_nPageNumber)); }

bool CTableView::ShowsNewestPage() const {
  return !m_pPane->IsLoading() && m_pPane->GetWebView()->GetCurrentTitle() == wxString::Format("%d", m_nPageNumber);
}

void CTableView::ShowLoadWait() {
  if (ShowsNewestPage() || !IsShownOnScreen()) return;
  if (m_pLoadWait == nullptr) m_pLoadWait = new CWaitDlg(wxGetTopLevelParent(this), m_pageLoaded, CString());
  m_pLoadWait->ShowWhileRunning();
}

void CTableView::HideLoadWait() {
  m_loadWaitTimer.Stop();
  if (m_pLoadWait != nullptr) m_pLoadWait->HideNow();
}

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
