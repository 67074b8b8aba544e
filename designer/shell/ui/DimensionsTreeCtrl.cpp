/*
 * Keeps the project tree's items in step with the model objects they stand for. An Add method lets
 * a builder create the object, inserts an item that points to it, renumbers the level images where
 * levels are involved, and then shows and selects the result. Items and objects are linked by
 * pointer, which GetObject reads and FindItem searches for. The folder items m_hDimensions and
 * m_hMeasures must be set before anything is inserted below them. A right click selects on press
 * and asks the view for the menu on release.
 */
#include "designer/shell/ui/DimensionsTreeCtrl.h"

#include "designer/shell/CubeObjectBuilders.h"
#include "designer/shell/CubeObjectNames.h"
#include "designer/shell/ShellIds.h"
#include "designer/shell/ui/DesignerImages.h"
#include "designer/shell/ui/ProjectView.h"
#include "platform/ui/guarded_call.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::ToWx;
namespace images = designer_images;

namespace {

// The tree deletes this data together with its item, but the object it points to is only borrowed
// and is not deleted.
class ObjectData : public wxTreeItemData {
 public:
  explicit ObjectData(void* object) : object_(object) {}
  void* Object() const { return object_; }

 private:
  // The type is lost here, so a reader must know it from the item's place: children of
  // m_hDimensions are cast back to CDimension, those of m_hMeasures to CMeasure.
  void* object_;
};

// The expand button, the indent and the space beside the label do not count as a hit.
constexpr int kHitOnItem = wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMSTATEICON;

}  // namespace

wxIMPLEMENT_CLASS(CDimensionsTreeCtrl, wxTreeCtrl);

CDimensionsTreeCtrl::CDimensionsTreeCtrl(wxWindow* parent, CTarnwickDoc* doc, CProjectView* view)
    : wxTreeCtrl(parent, kControlId, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_SINGLE | wxTAB_TRAVERSAL | wxBORDER_NONE),
      m_pDoc(doc),
      m_pView(view) {
  Bind(wxEVT_RIGHT_DOWN, &CDimensionsTreeCtrl::OnRightDown, this);
  Bind(wxEVT_RIGHT_UP, &CDimensionsTreeCtrl::OnRightUp, this);
  Bind(wxEVT_CONTEXT_MENU, &CDimensionsTreeCtrl::OnContextMenu, this);
  Bind(wxEVT_TREE_ITEM_MENU, [this](wxTreeEvent&) { RequestContextMenu(); });
}

void* CDimensionsTreeCtrl::GetObject(const wxTreeCtrl& tree, const wxTreeItemId& item) {
  if (!item.IsOk()) return nullptr;
  // The cast is unchecked, so items of this tree may carry ObjectData or nothing, but no other
  // kind of data.
  const auto* data = static_cast<const ObjectData*>(tree.GetItemData(item));
  return data ? data->Object() : nullptr;
}

wxTreeItemId CDimensionsTreeCtrl::AppendObject(const wxTreeItemId& parent, const CString& text, int image,
                                               void* object) {
  // One picture serves both the normal and the selected state. A null object gets no data, which
  // GetObject reports as null again.
  return AppendItem(parent, ToWx(text), image, image, object ? new ObjectData(object) : nullptr);
}

wxTreeItemId CDimensionsTreeCtrl::InsertObject(const wxTreeItemId& parent, size_t before, const CString& text,
                                               int image, void* object) {
  return InsertItem(parent, before, ToWx(text), image, image, object ? new ObjectData(object) : nullptr);
}

// Returns direct children in displayed order, as a copy, so callers may change the tree while they
// go through it. An invalid item gives an empty list.
std::vector<wxTreeItemId> CDimensionsTreeCtrl::Children(const wxTreeItemId& item) const {
  std::vector<wxTreeItemId> children;
  if (!item.IsOk()) return children;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk(); child = GetNextChild(item, cookie)) {
    children.push_back(child);
  }
  return children;
}

// The start item itself is not compared. A null object would match the first item without one,
// such as a folder.
wxTreeItemId CDimensionsTreeCtrl::FindItem(const wxTreeItemId& start, const void* object) const {
  for (const wxTreeItemId& child : Children(start)) {
    if (GetObject(child) == object) return child;
    const wxTreeItemId found = FindItem(child, object);
    if (found.IsOk()) return found;
  }
  return {};
}

// Index 0 gives image 12 and index 15 gives 27; a deeper level such as index 20 stays at 27.
int CDimensionsTreeCtrl::LevelImage(int index) { return std::min(images::kFirstLevel + index, images::kLastLevel); }

int CDimensionsTreeCtrl::DimensionImage(const CDimension& dimension) {
  if (dimension.m_nType == kDimensionTime) return images::kTimeDimension;
  if (dimension.m_nType == kDimensionParentChild) return images::kParentChildDimension;
  return images::kDimension;
}

void CDimensionsTreeCtrl::RenumberLevelImages(const wxTreeItemId& item) {
  int index = 0;
  for (const wxTreeItemId& child : Children(item)) {
    // Both states are set, as they were on insertion; otherwise a selected level would show its
    // old number.
    SetItemImage(child, LevelImage(index), wxTreeItemIcon_Normal);
    SetItemImage(child, LevelImage(index), wxTreeItemIcon_Selected);
    ++index;
  }
}

void CDimensionsTreeCtrl::ShowAndSelect(const wxTreeItemId& item) {
  EnsureVisible(item);
  SelectItem(item);
}

wxTreeItemId CDimensionsTreeCtrl::InsertDimensionItem(CDimension& dimension) {
  std::vector<const CDimension*> siblings;
  for (const wxTreeItemId& child : Children(m_hDimensions)) {
    siblings.push_back(static_cast<const CDimension*>(GetObject(child)));
  }
  // The siblings are in displayed order, so a position among them is also the position to insert
  // at.
  const int position = SortedDimensionPosition(siblings, dimension.m_strName);
  return InsertObject(m_hDimensions, position, dimension.m_strName, DimensionImage(dimension), &dimension);
}

wxTreeItemId CDimensionsTreeCtrl::InsertMeasureItem(CMeasure& measure) {
  std::vector<const CMeasure*> siblings;
  for (const wxTreeItemId& child : Children(m_hMeasures)) {
    siblings.push_back(static_cast<const CMeasure*>(GetObject(child)));
  }
  return InsertObject(m_hMeasures, SortedMeasurePosition(siblings, measure), measure.GetCaption(), images::kMeasure,
                      &measure);
}

wxTreeItemId CDimensionsTreeCtrl::AppendLevelItem(const wxTreeItemId& dimension_item, CLevel& level) {
  // Counts direct children before the new one is added, which is the new level's index: with two
  // levels present it is 2, image 14.
  const int index = static_cast<int>(GetChildrenCount(dimension_item, false));
  return AppendObject(dimension_item, level.m_strName, LevelImage(index), &level);
}

void CDimensionsTreeCtrl::AddDimensionFromField(const CField& field) {
  const CBuiltDimension built = BuildDimensionFromField(*m_pDoc, field);
  const wxTreeItemId dimension_item = InsertDimensionItem(*built.dimension);
  const wxTreeItemId level_item = AppendLevelItem(dimension_item, *built.level);
  RenumberLevelImages(dimension_item);
  ShowAndSelect(level_item);
}

void CDimensionsTreeCtrl::AddTimeDimensionFromField(const CField& field, const CString& keyword) {
  const CBuiltDimension built = BuildTimeDimensionFromField(*m_pDoc, field, keyword);
  const wxTreeItemId dimension_item = InsertDimensionItem(*built.dimension);
  // A time dimension can come without a level; then only the dimension's item is added.
  if (built.level) AppendLevelItem(dimension_item, *built.level);
  RenumberLevelImages(dimension_item);
  ShowAndSelect(dimension_item);
  // Showing the dimension's item does not open it, so it is expanded here, after its level is in
  // place.
  Expand(dimension_item);
}

void CDimensionsTreeCtrl::AddLevelFromField(const wxTreeItemId& dimension_item, CDimension& dimension,
                                            const CField& field) {
  CLevel* level = BuildLevelFromField(*m_pDoc, dimension, field);
  const wxTreeItemId item = AppendLevelItem(dimension_item, *level);
  RenumberLevelImages(dimension_item);
  ShowAndSelect(item);
}

void CDimensionsTreeCtrl::AddTimeLevel(const wxTreeItemId& dimension_item, CDimension& dimension, const CField& field,
                                       const CString& keyword) {
  CLevel* level = BuildTimeLevel(*m_pDoc, dimension, field, keyword);
  // No level was built, so the tree and its selection stay as they are.
  if (!level) return;
  const wxTreeItemId item = AppendLevelItem(dimension_item, *level);
  RenumberLevelImages(dimension_item);
  ShowAndSelect(item);
}

void CDimensionsTreeCtrl::AddMeasureFromField(CField& field, int code) {
  CMeasure* measure = BuildMeasureFromField(*m_pDoc, field, code);
  if (!measure) return;
  ShowAndSelect(InsertMeasureItem(*measure));
}

// The level's item keeps its text and place here. The leading :: is needed to reach the builder,
// which this method's equal name hides.
void CDimensionsTreeCtrl::SetLevelFromField(CLevel& level, const CField& field) {
  ::SetLevelFromField(*m_pDoc, level, field);
}

void CDimensionsTreeCtrl::SetMeasureFromField(CMeasure& measure, const CField& field, int code) {
  ::SetMeasureFromField(*m_pDoc, measure, field, code);
  // The object stays the same when it is bound to another field, so its item can be found by
  // pointer. Only the caption changes; the item is not moved to a new sorted place.
  const wxTreeItemId item = FindItem(GetRootItem(), &measure);
  if (item.IsOk()) SetItemText(item, ToWx(measure.GetCaption()));
}

void CDimensionsTreeCtrl::OnRightDown(wxMouseEvent& event) {
  int flags = 0;
  const wxTreeItemId item = HitTest(event.GetPosition(), flags);
  if (item.IsOk() && (flags & kHitOnItem)) {
    // Selecting on press means that the menu, requested on release, already meets the right
    // selection.
    SelectItem(item);
    m_pView->TakeActivation(*this);  // the menu's commands are asked of the tree's view
    return;
  }
  const wxTreeItemId selected = GetSelection();
  // A click beside the items clears the selection, so the menu does not refer to an item the user
  // did not click.
  if (selected.IsOk()) Unselect();
}

void CDimensionsTreeCtrl::RequestContextMenu() {
  // The message carries neither item nor position; the tree's selection is what tells them apart.
  pelmaris::ui::RunGuarded([this] { m_pView->GetWndRef().SendMessage(WM_TREE_CONTEXT_MENU, 0, 0); });
}

void CDimensionsTreeCtrl::OnRightUp(wxMouseEvent&) { RequestContextMenu(); }

// The mouse's menu comes from the button's release and the menu key's from the tree's item-menu
// event; this one is the keyboard's on an empty tree.
void CDimensionsTreeCtrl::OnContextMenu(wxContextMenuEvent& event) {
  // wx reports wxDefaultPosition when the keyboard raised the event. With a real position the
  // mouse did, and OnRightUp already asks for that menu, so a second one is avoided.
  if (event.GetPosition() != wxDefaultPosition) return;
  RequestContextMenu();
}
