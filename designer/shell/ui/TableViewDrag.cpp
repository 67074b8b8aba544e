// The diagram's mouse gestures: a press on a title moves the table, a press on a row that
// moves past the threshold drags the field (TableViewDrop ends it); both scroll at the edges.
#include <wx/dcclient.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include "designer/shell/ActionDlg.h"
#include "designer/shell/ui/DimensionsTreeCtrl.h"
#include "designer/shell/ui/TableView.h"
#include "platform/ui/guarded_call.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::RunGuarded;
using pelmaris::ui::ToWx;

namespace {

// The distance must be exceeded on one axis: a pointer that moves 2 pixels is still clicking, and
// 3 pixels start the drag.
constexpr int kDragThreshold = 2;
constexpr int kEdge = 5;
// Added to the position from GetViewStart, so it counts in scroll units, not pixels. With a tick
// every 100 ms the view moves at most about 100 units a second.
constexpr int kScrollStep = 10;

// The picture of the dragged field: its name on the highlight colour in a focus frame.
class DragImage : public wxPopupWindow {
 public:
  DragImage(wxWindow* parent, const wxString& text, const wxSize& size, const wxFont& font)
      : wxPopupWindow(parent, wxBORDER_NONE), text_(text) {
    SetFont(font);
    SetSize(size);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      const wxSize client = GetClientSize();
      dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.DrawRectangle(0, 0, client.x, client.y);
      dc.SetFont(GetFont());
      dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
      // The one-pixel offset keeps the text clear of the focus frame drawn on the edge.
      dc.DrawText(text_, 1, 1);
      wxRendererNative::Get().DrawFocusRect(this, dc, wxRect(client));
    });
  }

 private:
  wxString text_;
};

}  // namespace

// A press on a title starts the move at once. A press on a row only notes the position, and
// OnMouseMove turns it into a drag later, so a plain click just selects.
void CTableView::OnLeftDown(wxMouseEvent& event) {
  TakeActivation(*this);  // the keys and the frame's commands go to the diagram that was clicked
  RunGuarded([&] {
    const CPoint point = ToDiagram(event.GetPosition());
    const DiagramHit hit = m_diagram.HitTestAndSelect(point);
    CQuery* query = m_diagram.GetQuery();
    if (hit == DiagramHit::Title) {
      m_pMovingTable = query->m_pSelectedTable;
      // The hit test has already selected the pressed table. The grab offset keeps it from
      // jumping: a press at (120, 55) on a box at (100, 50) stores (20, 5), and a pointer at (150,
      // 75) then puts the box at (130, 70).
      m_ptGrab = {point.x - m_pMovingTable->m_rectBox.left, point.y - m_pMovingTable->m_rectBox.top};
      // The capture keeps move and release events coming when the pointer leaves the view. The
      // check avoids a second capture, which would need a second release.
      if (!HasCapture()) CaptureMouse();
      m_scrollTimer.Start(kScrollTimerMs);
    } else if (hit == DiagramHit::Row || hit == DiagramHit::RowMargin) {
      m_ptPress = event.GetPosition();
      m_bButtonDownOnBody = true;
      if (!HasCapture()) CaptureMouse();
    }
    OnPreviewTable();
  });
}

void CTableView::OnLeftDoubleClick(wxMouseEvent& event) {
  RunGuarded([&] {
    const DiagramHit hit = m_diagram.HitTestAndSelect(ToDiagram(event.GetPosition()));
    OnPreviewTable();
    CField* field = SelectedField();
    if ((hit == DiagramHit::Row || hit == DiagramHit::RowMargin) && field) RunFieldAction(m_doc, field);
  });
}

void CTableView::OnMouseWheel(wxMouseEvent& event) {
  // With Ctrl or Shift held the event is not skipped, so the wheel does not scroll the diagram.
  if (event.ControlDown() || event.ShiftDown()) return;
  event.Skip();
}

void CTableView::OnMouseMove(wxMouseEvent& event) {
  // Every move cancels the hover wait, and DragFeedback starts it again over a tree. The tick
  // therefore comes only after the pointer has rested for 750 ms.
  m_hoverTimer.Stop();
  RunGuarded([&] {
    const wxPoint client = event.GetPosition();
    if (m_bButtonDownOnBody && !m_bFieldDragActive) {
      if (std::abs(client.x - m_ptPress.x) > kDragThreshold || std::abs(client.y - m_ptPress.y) > kDragThreshold) {
        StartFieldDrag(client);
      }
      return;
    }
    if (m_bFieldDragActive) {
      DragFeedback(client);
      return;
    }
    if (!m_pMovingTable) return;
    const CPoint point = ToDiagram(client);
    const wxSize area = GetVirtualSize();
    // The pointer minus the grab offset is the box's new top left corner; the virtual size is
    // passed along as the area for the move.
    m_diagram.MoveTable(m_pMovingTable, {point.x - m_ptGrab.x, point.y - m_ptGrab.y}, {area.x, area.y});
  });
  event.Skip();
}

void CTableView::StartFieldDrag(const wxPoint& client) {
  // The press selected this field. If none is selected, no drag starts and the state stays as it
  // was.
  CField* field = SelectedField();
  if (!field) return;
  // EndFieldDrag only hides the image, so the one from the last drag is destroyed here before a
  // new one replaces it.
  if (m_pDragImage) m_pDragImage->Destroy();
  const CRect& box = field->m_pTable->m_rectBox;
  m_pDragImage = new DragImage(this, ToWx(field->m_strName),
                               wxSize(box.Width() - 2, std::max(field->m_rectRow.Height() - 2, 4)), m_font);
  // The image is held where the row was grabbed: the pointer keeps its place on the row.
  const CPoint point = ToDiagram(client);
  // The row rectangle is relative to its box, so both origins are subtracted: with the box at 100,
  // the row at 1 and the pointer at 130, the horizontal offset is 29.
  m_ptHotSpot = {point.x - box.left - field->m_rectRow.left, point.y - box.top - field->m_rectRow.top};
  m_pDragImage->Move(ClientToScreen(client) - m_ptHotSpot);
  m_pDragImage->Show();
  m_bFieldDragActive = true;
  m_pDraggedField = field;
  m_scrollTimer.Start(kScrollTimerMs);
}

// There are three cases: over a dimensions tree the item decides, over this diagram the field
// under the pointer decides, and anywhere else the drop is refused. The last two also clear the
// tree's drop mark.
void CTableView::DragFeedback(const wxPoint& client) {
  const wxPoint screen = ClientToScreen(client);
  if (m_pDragImage) m_pDragImage->Move(screen - m_ptHotSpot);
  wxWindow* under = WindowAt(screen);
  if (CDimensionsTreeCtrl* tree = TreeOf(under)) {
    m_pHoverTree = tree;
    m_ptHover = tree->ScreenToClient(screen);
    m_hoverTimer.StartOnce(kHoverTimerMs);
    const wxTreeItemId item = TreeItemAt(*tree, m_ptHover);
    SetDropTarget(tree, item);
    SetCursor(item.IsOk() && CanDropOn(*tree, item) ? m_arrowCursor : m_forbiddenCursor);
    return;
  }
  SetDropTarget(nullptr, {});
  if (under == this) {
    const CField* target = m_diagram.FieldAt(ToDiagram(client));
    // A join needs a field of another table, so the dragged field's own table shows the forbidden
    // cursor.
    SetCursor(target && target->m_pTable != m_pDraggedField->m_pTable ? m_arrowCursor : m_forbiddenCursor);
    return;
  }
  SetCursor(m_forbiddenCursor);
}

// The timer and the capture end before the drop is carried out, so the drop does not run with the
// mouse still held by this view.
void CTableView::OnLeftUp(wxMouseEvent& event) {
  RunGuarded([&] {
    m_bButtonDownOnBody = false;
    EndTimerCapture();
    if (m_bFieldDragActive) DropField(event.GetPosition());
    if (m_pMovingTable) EndTableMove();
  });
  event.Skip();
}

void CTableView::EndTimerCapture() {
  m_scrollTimer.Stop();
  // Several paths end a gesture and may come here twice. Releasing a capture that is not held
  // would raise an assertion in the toolkit.
  if (HasCapture()) ReleaseMouse();
}

void CTableView::EndTableMove() {
  EndTimerCapture();
  m_pMovingTable = nullptr;
}

// Can be called without an active drag, as OnCaptureLost does: each step merely resets state.
// DropField needs the dragged field, so it must be read before this clears it.
void CTableView::EndFieldDrag() {
  SetDropTarget(nullptr, {});
  EndTimerCapture();
  m_hoverTimer.Stop();
  if (m_pDragImage) m_pDragImage->Hide();
  SetCursor(wxNullCursor);
  m_bFieldDragActive = false;
  m_bButtonDownOnBody = false;
  m_pDraggedField = nullptr;
}

// Another program or a dialog took the mouse: every gesture ends without a drop.
void CTableView::OnCaptureLost(wxMouseCaptureLostEvent&) {
  m_pMovingTable = nullptr;
  EndFieldDrag();
}

void CTableView::ScrollDiagram(int dx, int dy) {
  const wxPoint start = GetViewStart();
  if (m_pDragImage) m_pDragImage->Hide();
  // The position is kept from going below zero: from row 4, a step of -10 gives 0. The image is
  // hidden during the scroll and the repaint, and is shown again only if a drag is still active.
  Scroll(std::max(0, start.x + dx), std::max(0, start.y + dy));
  Update();
  if (m_pDragImage && m_bFieldDragActive) m_pDragImage->Show();
}

void CTableView::OnScrollTick(wxTimerEvent&) {
  if (!m_bFieldDragActive && !m_pMovingTable) {
    m_scrollTimer.Stop();
    return;
  }
  // The position is asked for here because a pointer resting at the edge sends no move events, yet
  // the scrolling has to go on.
  const wxPoint at = ScreenToClient(wxGetMousePosition());
  const wxSize client = GetClientSize();
  // One direction is scrolled per tick, and vertical comes first, so a corner scrolls up or down.
  // Positions outside the view count too: in a client height of 300, y -20 scrolls up and y 295 or
  // more scrolls down.
  if (at.y < kEdge) {
    ScrollDiagram(0, -kScrollStep);
  } else if (at.y >= client.y - kEdge) {
    ScrollDiagram(0, kScrollStep);
  } else if (at.x < kEdge) {
    ScrollDiagram(-kScrollStep, 0);
  } else if (at.x >= client.x - kEdge) {
    ScrollDiagram(kScrollStep, 0);
  }
}

void CTableView::OnHoverTick(wxTimerEvent&) {
  CDimensionsTreeCtrl* tree = m_pHoverTree;
  // Cleared so that each rest of the pointer is used once; the next move over a tree sets it
  // again.
  m_pHoverTree = nullptr;
  if (!tree || !m_pDragImage || !m_bFieldDragActive) return;
  // The item is looked up again at the stored point, so the tick acts on what the tree shows there
  // now. A point beside the items does nothing, and a found item is selected and opened so that
  // the drag can reach its children.
  const wxTreeItemId item = TreeItemAt(*tree, m_ptHover);
  if (!item.IsOk()) return;
  tree->SelectItem(item);
  tree->Expand(item);
}
