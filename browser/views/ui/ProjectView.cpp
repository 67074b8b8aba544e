#include "browser/views/ui/ProjectView.h"

#include <wx/app.h>
#include <wx/utils.h>

#include "browser/views/GridPage.h"
#include "browser/views/ProjectPage.h"
#include "browser/views/ui/WaitDlg.h"
#include "platform/ui/guarded_call.h"
#include "platform/ui/wx_text.h"

CProjectView::CProjectView(wxWindow* parent, CPelmarisReaderDoc* doc) : CPageView(parent, doc, "CProjectView") {}

void CProjectView::OnUpdate(CCmdTarget*, LPARAM, void*) {
  if (HoldRefreshWhileWaiting(*this, [this] { OnUpdate(nullptr, 0, nullptr); })) return;
  pelmaris::ui::RunGuarded([this] { m_pPane->SetPage(pelmaris::ui::ToWx(MakeProjectDocument(BuildProjectPage(m_doc)))); });
}

bool CProjectView::OnNavigate(const pelmaris::ui::NavigationRequest& request) {
  const std::optional<CString> command = LinkCommandOf(CString(request.url.utf8_string()));
  if (!command || !IsProjectLink(*command)) return false;
  CallAfter([this, text = *command] {
    // CTRL as it is when the command is handled.
    pelmaris::ui::RunGuarded([&] { RunProjectLink(m_doc, text, wxGetKeyState(WXK_CONTROL)); });
  });
  return true;
}
