// The diagram view's life, its coordinates, its selection helpers and its layout. The rest of
// the class lives by role: TableViewPaint, TableViewDrag (mouse gestures), TableViewDrop,
// TableViewPopups and TableViewCommands.
#include "designer/shell/ui/TableView.h"

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/settings.h>

#include "designer/model/DiagramMetrics.h"
#include "designer/model/ViewHints.h"
#include "designer/shell/SelectFieldDlg.h"
#include "designer/shell/ShellIds.h"
#include "designer/shell/TreeIds.h"
#include "platform/ui/frame_wnd_ex.h"
#include "platform/ui/guarded_call.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::RunGuarded;
using pelmaris::ui::ToWx;

namespace {

// Room after a name: the layout leaves two pixels after the measured text, and a name such as
// "employee_id" would touch the box's edge.
constexpr int kTextRightPadding = 6;

// Text sizes in the diagram's font, for the model's layout.
class WxDiagramMetrics : public CDiagramMetrics {
 public:
  // The device context is held by reference, so this object must not outlive it. Relayout keeps
  // both on its stack and sets the font on the context before anything is measured.
  explicit WxDiagramMetrics(wxDC& dc) : dc_(dc) {}
  CTextExtent MeasureText(const CString& text) const override {
    const wxSize size = dc_.GetTextExtent(ToWx(text));
    // Only the width is padded: a name measured as 40 by 13 is reported as 46 by 13.
    return {size.x + kTextRightPadding, size.y};
  }

 private:
  wxDC& dc_;
};

}  // namespace

// The diagram model knows nothing of scrolling. It reports changed rectangles in diagram
// coordinates through the callback, and InvalidateDiagram turns them into client areas to repaint.
CTableView::CTableView(wxWindow* parent, CTarnwickDoc* doc)
    : CScrollView(parent, doc, kTableViewClass),
      m_doc(*doc),
      m_diagram(*doc, [this](const CRect& rect) { InvalidateDiagram(rect); }),
      m_font(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT)),
      m_scrollTimer(this, kScrollTimer),
      m_hoverTimer(this, kHoverTimer),
      m_forbiddenCursor(wxCURSOR_NO_ENTRY),
      m_arrowCursor(wxCURSOR_ARROW) {
  // With this style the toolkit does not erase the background before a paint event, so OnPaint has
  // to cover the whole area that it is asked to repaint.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetFont(m_font);
  Bind(wxEVT_PAINT, &CTableView::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CTableView::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CTableView::OnLeftUp, this);
  Bind(wxEVT_LEFT_DCLICK, &CTableView::OnLeftDoubleClick, this);
  Bind(wxEVT_RIGHT_DOWN, &CTableView::OnRightDown, this);
  Bind(wxEVT_RIGHT_UP, &CTableView::OnRightUp, this);
  Bind(wxEVT_MOTION, &CTableView::OnMouseMove, this);
  Bind(wxEVT_MOUSEWHEEL, &CTableView::OnMouseWheel, this);
  // While the mouse is captured the toolkit hands Escape to the view without the frame's key
  // hook, so the view ends its table move itself.
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    // Keys other than a plain Escape are skipped, so they go on to the default handling. Escape is
    // consumed here, and the moved table stays where the last mouse move put it.
    if (event.GetKeyCode() != WXK_ESCAPE || event.GetModifiers() != 0) {
      event.Skip();
      return;
    }
    EndTableMove();
  });
  // The toolkit requires a window that captures the mouse to handle this event. Without the
  // handler a lost capture raises an assertion and leaves the gesture's state set.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CTableView::OnCaptureLost, this);
  Bind(wxEVT_CONTEXT_MENU, &CTableView::OnContextMenu, this);
  // Both timers send the same event type to this window; the id given to Bind is what keeps a
  // scroll tick from reaching the hover handler.
  Bind(wxEVT_TIMER, &CTableView::OnScrollTick, this, kScrollTimer);
  Bind(wxEVT_TIMER, &CTableView::OnHoverTick, this, kHoverTimer);
  // The focus is part of how a table is drawn, so gaining or losing it needs a repaint. Both
  // handlers skip the event because the toolkit's own focus handling must still run.
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    Refresh();
    RunGuarded([this] { OnPreviewTable(); });
    event.Skip();
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    Refresh();
    event.Skip();
  });
  RegisterHandlers();
}

// A tick or a mouse capture must not outlast the window, so the timers are stopped and the capture
// is released while the view still exists.
CTableView::~CTableView() {
  m_scrollTimer.Stop();
  m_hoverTimer.Stop();
  if (HasCapture()) ReleaseMouse();
}

// The table is built on the first call and shared afterwards, so the returned reference stays
// valid. Its command ids are handled in RegisterHandlers.
const pelmaris::ui::AcceleratorTable& CTableView::GetAccelerators() const {
  static const pelmaris::ui::AcceleratorTable table{{0, WXK_DELETE, ID_EDIT_DELETE_ITEM},
                                                    {0, WXK_DOWN, ID_SELECT_NEXT_FIELD},
                                                    {0, WXK_ESCAPE, ID_ESCAPE},
                                                    {wxMOD_CONTROL, WXK_INSERT, ID_EDIT_COPY},
                                                    {0, WXK_UP, ID_SELECT_PREVIOUS_FIELD}};
  return table;
}

// Diagram points do not change when the view scrolls. With the view scrolled down by 30 pixels,
// diagram y 100 is client y 70, and ToDiagram turns 70 back into 100.
wxPoint CTableView::ToClient(CPoint point) const { return CalcScrolledPosition(wxPoint(point.x, point.y)); }

CPoint CTableView::ToDiagram(const wxPoint& client) const {
  const wxPoint unscrolled = CalcUnscrolledPosition(client);
  return {unscrolled.x, unscrolled.y};
}

void CTableView::InvalidateDiagram(const CRect& rect) {
  const wxPoint top_left = ToClient({rect.left, rect.top});
  // The extra pixel takes in the right and bottom edges: a rectangle from 10 to 50 has width 40
  // but touches 41 pixel columns.
  RefreshRect(wxRect(top_left.x, top_left.y, rect.Width() + 1, rect.Height() + 1), false);
}

CField* CTableView::SelectedField() const {
  const CQuery* query = m_doc.GetCurrentQuery();
  if (!query || !query->m_pSelectedTable) return nullptr;
  return query->m_pSelectedTable->m_pSelectedField;
}

// May still return null when nothing was selected and nothing was picked, so callers test the
// result.
CField* CTableView::FieldOrPicked() {
  if (CField* field = SelectedField()) return field;
  return PickField(m_doc);
}

// Guards the handlers of posted messages, whose field may have been deleted or may belong to
// another query by the time the message arrives. The pointer is looked up in the current query's
// tables before a handler reads through it.
bool CTableView::OwnsField(const CField* field) const {
  const CQuery* query = m_doc.GetCurrentQuery();
  if (!query || !field) return false;
  for (const auto& table : query->m_arrTables) {
    if (table->IndexOfField(field) >= 0) return true;
  }
  return false;
}

void CTableView::OnPreviewTable() {
  const CQuery* query = m_doc.GetCurrentQuery();
  if (!query || !query->m_pSelectedTable) return;
  // Posted rather than sent, so the caller finishes its own work before the contents view reacts.
  m_doc.GetContentsViewWnd().PostMessage(WM_UPDATE_PREVIEW, kPreviewTable, kPreviewIfChanged);
}

void CTableView::OnInitialUpdate() {
  CQuery* query = m_doc.GetCurrentQuery();
  if (query && query->m_arrTables.GetSize() > 0 && !query->m_pSelectedTable) {
    // A table is chosen before the preview request below, which would otherwise ask for a reset
    // although the query has tables.
    query->m_pSelectedTable = query->m_arrTables[0];
  }
  const bool selected = query && query->m_pSelectedTable;
  m_doc.GetContentsViewWnd().PostMessage(WM_UPDATE_PREVIEW, selected ? kPreviewTable : kPreviewReset,
                                         selected ? kPreviewForce : kPreviewIfChanged);
  SetFocus();
  Scroll(0, 0);  // a new or opened project starts at its top left, not where the last one was
  OnUpdate(nullptr, HINT_NEW_CURRENT_QUERY, nullptr);
}

// Needs a current query: it is used without a check, so callers must have made sure that there is
// one.
void CTableView::Relayout() {
  wxClientDC dc(this);
  dc.SetFont(m_font);
  WxDiagramMetrics metrics(dc);
  const wxSize client = GetClientSize();
  const wxRect desktop = wxDisplay(0u).GetClientArea();
  CQuery* query = m_doc.GetCurrentQuery();
  // The order matters: the placement is normalised before the scroll area is derived from it, and
  // the relations find their anchor points only after CalcLayout has set the boxes they attach to.
  m_diagram.NormalisePlacement();
  query->CalcLayout(metrics, client.x, client.y, m_diagram.ScrollArea({desktop.width, desktop.height}).cy);
  for (const auto& relation : query->m_arrRelations) relation->UpdateAnchorPoints();
  Refresh();
}

void CTableView::OnUpdate(CCmdTarget* sender, LPARAM hint, void*) {
  if (hint == HINT_DIAGRAM_TAKES_FOCUS) {
    SetFocus();
    return;
  }
  const wxRect desktop = wxDisplay(0u).GetClientArea();
  CQuery* query = m_doc.GetCurrentQuery();
  if (hint == HINT_NEW_CURRENT_QUERY && query) {
    // The pane is shown or hidden before Relayout, because the layout reads the client size.
    if (m_fnShowDiagramPane) m_fnShowDiagramPane(query->m_arrTables.GetSize() > 0);
    Relayout();
    // A query without a selection gets its first table, and that table its first field if it has
    // none selected. An empty query keeps no selection, and the preview is reset below.
    if (!query->m_pSelectedTable && query->m_arrTables.GetSize() > 0) {
      CTable* first = query->m_arrTables[0];
      query->m_pSelectedTable = first;
      if (!first->m_pSelectedField && first->m_arrFields.GetSize() > 0) first->m_pSelectedField = first->m_arrFields[0];
    }
    if (query->m_pSelectedTable) {
      OnPreviewTable();
    } else {
      m_doc.GetContentsViewWnd().PostMessage(WM_UPDATE_PREVIEW, kPreviewReset, kPreviewIfChanged);
    }
  }
  // Computed after the relayout, since the area depends on where the boxes now are. This also runs
  // for the other hints, so a moved box can change the scroll range.
  const CSize area = m_diagram.ScrollArea({desktop.width, desktop.height});
  SetScrollSizes(wxSize(area.cx, area.cy));
  // An update sent by the frame itself skips the clamp. The commands of this view pass a null
  // sender and therefore do run it.
  if (((hint == HINT_NEW_CURRENT_QUERY && query) || hint == HINT_SELECT_ITEM) && sender != GetParentFrame()) {
    m_doc.ClampCurrentQuery();
  }
}

