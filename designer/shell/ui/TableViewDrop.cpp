// Where a dragged field lands: a field of another table joins the two; an item of the project
// tree makes a dimension, a level or a measure of it, or gives an existing one its column.
#include <wx/bookctrl.h>

#include "designer/model/ViewHints.h"
#include "designer/shell/ShellIds.h"
#include "designer/shell/ui/DimensionsTreeCtrl.h"
#include "designer/shell/ui/TableView.h"
#include "platform/ui/kind_of.h"

namespace {

// The expand button, the indent and the blank space beside a label set none of these bits, so a
// drop there hits no item.
constexpr int kHitOnItem = wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMSTATEICON;

// The window at a screen point, as the toolkit's lookup finds it, but looking through the
// skipped window: the drag image lies under the pointer and must not hide what it is over.
wxWindow* WindowAtPoint(wxWindow& window, const wxPoint& screen, const wxWindow* skipped) {
  // Leaving here passes over the window's children too, so nothing inside a hidden window or the
  // drag image is found.
  if (&window == skipped || !window.IsShown()) return nullptr;
  // Every page of a book says it is shown; only the current one is on screen.
  auto* book = wxDynamicCast(&window, wxBookCtrlBase);
  // Children are asked before their parent and from last to first: the deepest window wins, and of
  // overlapping siblings the one added last.
  for (auto node = window.GetChildren().GetLast(); node; node = node->GetPrevious()) {
    wxWindow* child = node->GetData();
    // Only pages are passed over; a child that is no page, such as the book's tab strip, is still
    // searched.
    if (book && book->FindPage(child) != wxNOT_FOUND && child != book->GetCurrentPage()) continue;
    if (wxWindow* found = WindowAtPoint(*child, screen, skipped)) return found;
  }
  return window.GetScreenRect().Contains(screen) ? &window : nullptr;
}

}  // namespace

wxWindow* CTableView::WindowAt(const wxPoint& screen) const {
  // Later windows come first, so a dialog is tried before the frame it was opened over. Without a
  // drag image the skipped pointer is null and matches no window.
  for (auto node = wxTopLevelWindows.GetLast(); node; node = node->GetPrevious()) {
    if (wxWindow* found = WindowAtPoint(*node->GetData(), screen, m_pDragImage)) return found;
  }
  return nullptr;
}

// The window found may be a child inside the tree control, so the search climbs through its
// parents. It stops after the top-level window: a dialog over the main frame must not lead to the
// frame's tree. A null window gives null.
CDimensionsTreeCtrl* CTableView::TreeOf(wxWindow* window) {
  for (; window; window = window->GetParent()) {
    if (auto* tree = pelmaris::ui::KindOf<CDimensionsTreeCtrl>(window)) return tree;
    if (window->IsTopLevel()) break;
  }
  return nullptr;
}

wxTreeItemId CTableView::TreeItemAt(const CDimensionsTreeCtrl& tree, const wxPoint& client) {
  int flags = 0;
  const wxTreeItemId item = tree.HitTest(client, flags);
  // The toolkit can return an item for a point merely level with it; such a hit becomes an invalid
  // id.
  return flags & kHitOnItem ? item : wxTreeItemId();
}

bool CTableView::CanDropOn(const CDimensionsTreeCtrl& tree, const wxTreeItemId& item) {
  // The two headings are recognised by their ids; for other items the object behind them decides.
  if (item == tree.m_hDimensions || item == tree.m_hMeasures) return true;
  void* object = tree.GetObject(item);
  switch (tree.m_pDoc->ClassifyItem(object)) {
    case kItemDimension:
    case kItemLevel: return true;
    // The cast relies on the classification just made. Of the measures, only a stored one takes a
    // column.
    case kItemMeasure: return static_cast<const CMeasure*>(object)->m_nKind == kMeasureStored;
    default: return false;
  }
}

void CTableView::SetDropTarget(CDimensionsTreeCtrl* tree, const wxTreeItemId& item) {
  // The old highlight is cleared through the tree it was set in, which may differ from the new
  // one. A repeated call for the same item does not switch it off and on; a null tree or an
  // invalid item just clears.
  if (m_pDropTree && m_hDropTarget.IsOk() && (m_pDropTree != tree || m_hDropTarget != item)) {
    m_pDropTree->SetItemDropHighlight(m_hDropTarget, false);
  }
  m_pDropTree = tree;
  m_hDropTarget = item;
  if (tree && item.IsOk()) tree->SetItemDropHighlight(item, true);
}

void CTableView::DropField(const wxPoint& client) {
  const wxPoint screen = ClientToScreen(client);
  if (m_pDragImage) m_pDragImage->Hide();
  SetCursor(wxNullCursor);
  // A dragged field that fails the ownership check is not dropped anywhere, but the drag still
  // ends below.
  if (OwnsField(m_pDraggedField)) {
    wxWindow* under = WindowAt(screen);
    if (CDimensionsTreeCtrl* tree = TreeOf(under)) {
      DropOnTree(*tree, screen);
    } else if (under == this) {
      DropOnDiagram(client);
    }
  }
  // Last, because both drop methods read m_pDraggedField; it also runs when nothing took the
  // field.
  EndFieldDrag();
}

void CTableView::DropOnTree(CDimensionsTreeCtrl& tree, const wxPoint& screen) {
  const wxTreeItemId item = TreeItemAt(tree, tree.ScreenToClient(screen));
  if (!item.IsOk() || !CanDropOn(tree, item)) return;
  SetDropTarget(&tree, item);
  CField* field = m_pDraggedField;
  const CWndRef project = m_doc.GetProjectViewWnd();
  void* object = tree.GetObject(item);
  if (item == tree.m_hDimensions) {
    // Posted, so the handler runs after this drop is over. The message carries bare pointers: the
    // field, and for a level the dimension, must still exist when it is handled.
    project.PostMessage(WM_ADD_DIMENSION_FROM_FIELD, reinterpret_cast<WPARAM>(field), 0);
  } else if (item == tree.m_hMeasures) {
    project.PostMessage(WM_ADD_MEASURE_FROM_FIELD, reinterpret_cast<WPARAM>(field), 0);
  } else if (m_doc.ClassifyItem(object) == kItemDimension) {
    project.PostMessage(WM_ADD_LEVEL_FROM_FIELD, reinterpret_cast<WPARAM>(field), reinterpret_cast<LPARAM>(object));
  } else if (m_doc.ClassifyItem(object) == kItemLevel) {
    tree.SetLevelFromField(*static_cast<CLevel*>(object), *field);
  } else {
    // Only a stored measure is left here, since CanDropOn turned everything else away.
    tree.SetMeasureFromField(*static_cast<CMeasure*>(object), *field, 0);
  }
  m_doc.SetModifiedFlag(true);
}

void CTableView::DropOnDiagram(const wxPoint& client) {
  CField* target = m_diagram.FieldAt(ToDiagram(client));
  if (!target || target == m_pDraggedField) return;
  CQuery* query = m_diagram.GetQuery();
  CRelation* relation = m_doc.FindOrAddRelation(target, m_pDraggedField);
  if (relation) {
    // Set on whichever relation comes back, so one that already joined the two fields becomes an
    // inner join as well.
    relation->m_nJoinType = kJoinInner;
    m_diagram.RecalcRelation(relation);
  }
  // A null result clears the selected relation and leaves the selected table alone; a real one
  // takes the selection over from the table.
  query->m_pSelectedRelation = relation;
  if (relation) query->m_pSelectedTable = nullptr;
  m_doc.SetModifiedFlag(true);
  Refresh();
}
