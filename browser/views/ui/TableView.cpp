#include "browser/views/ui/TableView.h"

#include <wx/app.h>

#include "browser/views/GridPage.h"
#include "browser/views/ui/WaitDlg.h"
#include "platform/ui/guarded_call.h"
#include "platform/ui/wx_text.h"

CTableView::CTableView(wxWindow* parent, CPelmarisReaderDoc* doc) : CPageView(parent, doc, "CTableView") {
  m_pPane->SetLoadedHandler([this] { CallAfter(&CTableView::CheckShownPage); });
}

CTableView::~CTableView() { m_pPane->SetLoadedHandler(nullptr); }

void CTableView::OnUpdate(CCmdTarget*, LPARAM, void*) {
  if (HoldRefreshWhileWaiting(*this, [this] { OnUpdate(nullptr, 0, nullptr); })) return;
  pelmaris::ui::RunGuarded([this] {
    std::optional<CString> body = RefreshGridPage(m_doc);
    if (!body) return;
    ++m_nPageNumber;
    m_strNewestBody = std::move(*body);
    ShowPage(m_strNewestBody);
    if (IsShownOnScreen()) m_pPane->GetWebView()->SetFocus();
  });
}

void CTableView::ShowPage(const CString& body) { m_pPane->SetPage(pelmaris::ui::ToWx(MakeGridDocument(body, m_nPageNumber))); }

// WebKit may report the end of a page it was given before a newer one as the newer page's, or
// keep the older page once the newer one was set while it still loaded: once the pane has
// loaded, the page it holds must be the newest, else the newest is set again.
void CTableView::CheckShownPage() {
  if (m_nPageNumber == 0 || m_pPane->IsLoading() || m_nPageSetAgain == m_nPageNumber) return;
  // The title, not a script: a script's wait would run other events inside this one.
  if (m_pPane->GetWebView()->GetCurrentTitle() == wxString::Format("%d", m_nPageNumber)) return;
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
