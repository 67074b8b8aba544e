/*
 * Shows the start page, data previews and notices in an HTML pane, and turns clicks on their links
 * into commands. OnInitialUpdate arms the timer and picks the first page; later requests arrive as
 * WM_UPDATE_PREVIEW and go to m_preview, which hands finished pages back through Render. The timer
 * polls m_preview for as long as the view lives.
 */
#include "designer/shell/ui/ContentsView.h"

#include <wx/sizer.h>

#include "designer/shell/ContentsLink.h"
#include "designer/shell/ShellIds.h"
#include "platform/ui/guarded_call.h"
#include "platform/ui/res_scheme.h"
#include "platform/ui/wx_text.h"
#include "tarnwick_shell_ui_resources.h"

using pelmaris::ui::ToWx;

namespace {

// Used both to register the resources and to create the pane, so the two must keep the same name.
constexpr const char* kProgram = "tarnwick";

}  // namespace

// The callback given to m_preview draws into m_pPane, which is null until the body creates it, so
// no page may be rendered before then.
CContentsView::CContentsView(wxWindow* parent, CTarnwickDoc* doc)
    : CView(parent, doc, kContentsViewClass),
      m_doc(*doc),
      m_pPane(nullptr),
      m_preview(*doc, [this](const PreviewPage& page) { Render(page); }),
      m_timer(this) {
  pelmaris::ui::RegisterResourceProgram(kProgram, tarnwick_pages::FindIgnoringCase);
  m_pPane = new pelmaris::ui::HtmlPane(this, wxID_ANY, kProgram);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_pPane, 1, wxEXPAND);
  SetSizer(sizer);
  m_pPane->SetNavigationHandler([this](const pelmaris::ui::NavigationRequest& request) { return OnNavigate(request); });
  ON_MESSAGE(WM_UPDATE_PREVIEW, &CContentsView::OnUpdatePreview);
  ON_COMMAND(ID_EDIT_COPY, [this] { m_pPane->GetWebView()->Copy(); });
  Bind(wxEVT_TIMER, &CContentsView::OnTick, this, m_timer.GetId());
  m_pPane->LoadResource("WAIT.HTM");
}

CContentsView::~CContentsView() { m_timer.Stop(); }

void CContentsView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  pelmaris::ui::RunGuarded([this] {
    m_timer.StartOnce(CContentsPreview::kTimerMilliseconds);
    m_preview.OnInitialUpdate();
    ShowStartOrBlank();
  });
}

// Having no current query counts as having no table.
bool CContentsView::CurrentQueryHasTable() const {
  const CQuery* query = m_doc.GetCurrentQuery();
  return query && query->m_arrTables.GetSize() > 0;
}

void CContentsView::ShowStartOrBlank() {
  const bool has_table = CurrentQueryHasTable();
  if (has_table) {
    m_pPane->LoadResource("BLANK.HTM");
  } else {
    m_preview.ShowPreviewPage(CString());
  }
  // The handler is optional, and calling an empty std::function would throw.
  if (m_fnShowDiagramPane) m_fnShowDiagramPane(has_table);
}

LRESULT CContentsView::OnUpdatePreview(WPARAM w_param, LPARAM l_param) {
  if (!m_bContentsEnabled) return 0;
  // Tested before the query, so the notice appears even when there is no current query.
  if (!m_doc.m_bShowPreview) {
    m_preview.ShowPreviewPage(u"nopreview");
    return 0;
  }
  const CQuery* query = m_doc.GetCurrentQuery();
  if (!query) return 0;
  // Any l_param other than kPreviewIfChanged forces the preview.
  const bool force = l_param != kPreviewIfChanged;
  if (w_param == kPreviewReset) {
    m_preview.ForgetPending();
    ShowStartOrBlank();
  } else if (w_param == kPreviewTable) {
    // With no table selected the request is dropped and the pane keeps its page.
    if (query->m_pSelectedTable) m_preview.PreviewTable(*query->m_pSelectedTable, force);
  } else if (w_param == kPreviewCube) {
    m_preview.PreviewCube(force);
  }
  return 0;
}

bool CContentsView::OnNavigate(const pelmaris::ui::NavigationRequest& request) {
  // Stays false unless RunContentsLink completes and reports otherwise.
  bool handled = false;
  pelmaris::ui::RunGuarded([&] {
    const ContentsLink link = ParseContentsLink(CString(request.url.utf8_string()));
    // Commands go up the frame's chain from this view, to the document's link handlers.
    handled = RunContentsLink(m_doc, link, {GetWndRef(), GetWndRef(), m_preview.GetWorkFolder()});
  });
  return handled;
}

// The start page comes whole from the resources. Other pages arrive as a body and a background
// colour, inserted as they are, so the body must already be HTML; the wrapper also turns off the
// context menu.
void CContentsView::Render(const PreviewPage& page) {
  if (page.start_page) {
    m_pPane->LoadResource("TUTORIAL.HTM");
    return;
  }
  m_pPane->SetPage("<html><head><meta charset=\"utf-8\"></head><body style=\"margin:0;background-color:" +
                   ToWx(page.background) + "\" oncontextmenu=\"return false;\">" + ToWx(page.body) +
                   "</body></html>");
}

// One-shot: a message box shown while the result is read cannot run the poll again.
void CContentsView::OnTick(wxTimerEvent&) {
  pelmaris::ui::RunGuarded([this] { m_preview.OnTimer(); });
  // Armed only after OnTimer has returned, so the interval counts from the end of the work.
  m_timer.StartOnce(CContentsPreview::kTimerMilliseconds);
}
