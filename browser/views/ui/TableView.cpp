#include "browser/views/ui/TableView.h"

#include <wx/app.h>

#include "browser/views/GridPage.h"
#include "browser/views/ui/WaitDlg.h"
#include "platform/ui/guarded_call.h"
#include "platform/ui/wx_text.h"

CTableView::CTableView(wxWindow* parent, CPelmarisReaderDoc* doc) : CPageView(parent, doc, "CTableView") {}

void CTableView::OnUpdate(CCmdTarget*, LPARAM, void*) {
  if (HoldRefreshWhileWaiting(*this, [this] { OnUpdate(nullptr, 0, nullptr); })) return;
  pelmaris::ui::RunGuarded([this] {
    const std::optional<CString> body = RefreshGridPage(m_doc);
    if (!body) return;
    m_pPane->SetPage(pelmaris::ui::ToWx(MakeGridDocument(*body)));
    if (IsShownOnScreen()) m_pPane->GetWebView()->SetFocus();
  });
}

// Link commands run after WebKit's navigation callback, which must not load a page itself.
bool CTableView::OnNavigate(const pelmaris::ui::NavigationRequest& request) {
  const std::optional<CString> command = LinkCommandOf(CString(request.url.utf8_string()));
  if (!command || !IsGridLink(*command)) return false;
  CallAfter([this, text = *command] { pelmaris::ui::RunGuarded([&] { RunGridLink(m_doc, text); }); });
  return true;
}
