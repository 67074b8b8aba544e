// The mapping dialog's window: the values not placed (a virtual list, so that a long list
// opens at once), the groups as a tree, the buttons, and drag and drop between them.
#include <algorithm>
#include <functional>

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dragimag.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

#include "designer/transform/OneToOneMappingDlg.h"
#include "designer/transform/ui/TransformWindows.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/wx_text.h"

namespace {

using pelmaris::ui::ToWx;
using Item = COneToOneMappingDlg::TreeItem;

// Shows the mapping logic as a value list and a group tree, and passes the user's actions back to
// it. The logic holds the values, groups, selection and a version number, while the window keeps
// only what it needs for display and dragging. When the version differs from the one shown,
// Rebuild fills both controls again, and a flag keeps the events this causes from reaching the
// logic. A drag starts in either control, is then followed by the dialog itself, and ends in a
// drop call on the logic. Each tree item carries its group and value index, which is how events
// are matched to the logic's data.
class ItemData : public wxTreeItemData {
 public:
  explicit ItemData(Item item) : item_(item) {}
  Item Get() const { return item_; }

 private:
  Item item_;
};

// Holds no texts of its own: the control asks for a row's text when it needs to draw it.
class ValuesList : public wxListCtrl {
 public:
  ValuesList(wxWindow* parent, const std::vector<CString>& values)
      : wxListCtrl(parent, COneToOneMappingDlg::IDC_VALUES, wxDefaultPosition, wxSize(240, 320),
                   wxLC_REPORT | wxLC_VIRTUAL | wxLC_NO_HEADER | wxBORDER_SUNKEN),
        values_(values) {
    AppendColumn("item", wxLIST_FORMAT_LEFT, 300);
  }

 protected:
  wxString OnGetItemText(long item, long) const override {
    // The row count is only updated in Rebuild, so the control may ask for a row that the logic
    // has already removed. With 4 values left, a request for row 4 gives an empty text.
    return item < static_cast<long>(values_.size()) ? ToWx(values_[static_cast<std::size_t>(item)]) : wxString();
  }

 private:
  // A reference and not a copy, so that changes in the logic are seen. The vector has to outlive
  // this control.
  const std::vector<CString>& values_;
};

class COneToOneMappingDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  COneToOneMappingDlgWindow(wxWindow* parent, COneToOneMappingDlg& logic)
      : DialogWindow(parent, logic, "Transformation field"), logic_(logic) {
    list_ = new ValuesList(this, logic.GetValues());
    tree_ = new wxTreeCtrl(this, COneToOneMappingDlg::IDC_TREE, wxDefaultPosition, wxSize(260, 320),
                           wxTR_HIDE_ROOT | wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_EDIT_LABELS | wxTR_SINGLE |
                               wxBORDER_SUNKEN);
    BindList();
    BindTree();
    // During a drag the dialog has captured the mouse, so the movement arrives here even when the
    // pointer is over the list or the tree.
    Bind(wxEVT_MOTION, [this](wxMouseEvent& event) { DragMove(event.GetPosition()); });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { DragEnd(true); });
    // Another window took the mouse, so the drag ends without a drop.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { DragEnd(false); });

    auto* arrows = new wxBoxSizer(wxVERTICAL);
    arrows->AddStretchSpacer();
    AddCommandButton(arrows, COneToOneMappingDlg::IDC_ADD, ">>", [this] { logic_.OnAddToGroup(); }, wxALL, 2);
    AddCommandButton(arrows, COneToOneMappingDlg::IDC_REMOVE, "<<", [this] { logic_.OnRemoveFromGroup(); }, wxALL, 2);
    arrows->AddStretchSpacer();
    auto* commands = new wxBoxSizer(wxHORIZONTAL);
    AddCommandButton(commands, COneToOneMappingDlg::IDC_NEW_GROUP, "New Group", [this] { logic_.OnNewGroup(); }, wxALL, 2);
    AddCommandButton(commands, COneToOneMappingDlg::IDC_RENAME, "Rename", [this] { logic_.OnRename(); }, wxALL, 2);
    AddCommandButton(commands, COneToOneMappingDlg::IDC_DELETE, "Delete", [this] { logic_.OnDelete(); }, wxALL, 2);
    AddCommandButton(commands, COneToOneMappingDlg::IDC_MAKE_DEFAULT, "Make Default", [this] { logic_.OnMakeDefault(); }, wxALL, 2);
    AddCommandButton(commands, COneToOneMappingDlg::IDC_RESET_DEFAULT, "Reset Default", [this] { logic_.OnResetDefault(); }, wxALL, 2);

    auto* panes = new wxBoxSizer(wxHORIZONTAL);
    panes->Add(list_, 1, wxEXPAND);
    panes->Add(arrows, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    panes->Add(tree_, 1, wxEXPAND);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panes, 1, wxALL | wxEXPAND, 8);
    sizer->Add(commands, 0, wxLEFT | wxRIGHT | wxALIGN_RIGHT, 8);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
  }

 protected:
  void TransferIn() override { Rebuild(); }
  // Rebuilding clears the list selection and creates every tree item anew, so it is done only when
  // the logic has really changed.
  void RefreshFromLogic() override {
    if (logic_.GetVersion() != shown_version_) Rebuild();
  }

 private:
  void BindList() {
    const auto selection_changed = [this](wxListEvent& event) {
      event.Skip();
      // Sends the whole selection each time and not just the row of the event. During Rebuild the
      // control changes its own selection, which must not be reported as the user's.
      if (!rebuilding_) logic_.SetListSelection(SelectedRows());
    };
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, selection_changed);
    list_->Bind(wxEVT_LIST_ITEM_DESELECTED, selection_changed);
    // A range selected with Shift in a virtual list reports only its ends.
    list_->Bind(wxEVT_LIST_CACHE_HINT, selection_changed);
    list_->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
      // Skip lets the control carry on with its own focus handling.
      event.Skip();
      logic_.SetListHasFocus(true);
    });
    list_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
      event.Skip();
      logic_.SetListHasFocus(false);
    });
    list_->Bind(wxEVT_LIST_BEGIN_DRAG, [this](wxListEvent&) {
      // Reads the selection again, since the drag may start before the last change was reported.
      // The rows are then kept in a copy for the whole drag.
      logic_.SetListSelection(SelectedRows());
      dragged_rows_ = logic_.GetListSelection();
      if (dragged_rows_.empty()) return;
      DragBegin(1, RowsImage());
    });
  }

  void BindTree() {
    tree_->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent&) {
      // If nothing is selected the id is invalid, and the logic receives an empty item.
      if (!rebuilding_) logic_.SetTreeSelection(ItemOf(tree_->GetSelection()));
    });
    tree_->Bind(wxEVT_TREE_ITEM_EXPANDED, [this](wxTreeEvent& event) {
      // Rebuild also expands groups, and those events only repeat what the logic already knows.
      if (!rebuilding_) logic_.SetExpanded(ItemOf(event.GetItem()).group, true);
    });
    tree_->Bind(wxEVT_TREE_ITEM_COLLAPSED, [this](wxTreeEvent& event) {
      if (!rebuilding_) logic_.SetExpanded(ItemOf(event.GetItem()).group, false);
    });
    tree_->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, [this](wxTreeEvent& event) {
      if (!logic_.CanEditLabel(ItemOf(event.GetItem()))) event.Veto();
    });
    tree_->Bind(wxEVT_TREE_END_LABEL_EDIT, [this](wxTreeEvent& event) {
      // The three values are copied now, because the event no longer exists when the deferred call
      // runs.
      const int group = ItemOf(event.GetItem()).group;
      const CString text = pelmaris::ui::ToCString(event.GetLabel());
      const bool cancelled = event.IsEditCancelled();
      // The tree is rebuilt from the logic, after the edit control has gone.
      CallAfter([this, group, text, cancelled] { CallLogic([&] { logic_.EndLabelEdit(group, text, cancelled); }); });
    });
    // Enter and Escape in a label edit end the edit, not the dialog. The edit is ended here:
    // on GTK the key never reaches the edit once the hook has taken it.
    tree_->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
      const int key = event.GetKeyCode();
      // Without an open edit these keys are passed on and keep their usual effect in the dialog.
      if (tree_->GetEditControl() && (key == WXK_ESCAPE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER)) {
        // The second argument discards the text, so Escape drops the new label and Enter keeps it.
        tree_->EndEditLabel(tree_->GetFocusedItem(), key == WXK_ESCAPE);
        return;
      }
      event.Skip();
    });
    tree_->Bind(wxEVT_TREE_BEGIN_DRAG, [this](wxTreeEvent& event) {
      dragged_item_ = ItemOf(event.GetItem());
      if (dragged_item_.IsNone()) return;
      DragBegin(2, TextImage(tree_->GetItemText(event.GetItem())));
    });
  }

  // Walks from before the first row to the end, so the rows come in ascending order. RowsImage
  // relies on that to find the top and bottom of its image.
  std::vector<int> SelectedRows() const {
    std::vector<int> rows;
    for (long item = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
         item = list_->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
      rows.push_back(static_cast<int>(item));
    }
    return rows;
  }

  // An invalid id, or an item without data such as the hidden root, gives an empty item.
  Item ItemOf(const wxTreeItemId& id) const {
    const auto* data = id.IsOk() ? static_cast<ItemData*>(tree_->GetItemData(id)) : nullptr;
    return data ? data->Get() : Item{};
  }

  void Rebuild() {
    // Stays set until both controls are filled, because nearly every step below can raise
    // selection or expansion events.
    rebuilding_ = true;
    // Index -1 addresses all rows. The old selection is cleared because the same row numbers may
    // now stand for other values.
    list_->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    list_->SetItemCount(static_cast<long>(logic_.GetValues().size()));
    list_->Refresh();
    // Stops the tree from repainting for each item added. It needs the matching Thaw below.
    tree_->Freeze();
    tree_->DeleteAllItems();
    const wxTreeItemId root = tree_->AddRoot("");
    const auto& groups = logic_.GetGroups();
    const Item selected = logic_.GetTreeSelection();
    wxTreeItemId to_select;
    std::vector<wxTreeItemId> group_items;
    for (std::size_t group = 0; group < groups.size(); ++group) {
      const int group_idx = static_cast<int>(group);
      // Value index -1 marks the group itself: {2, -1} is the third group and {2, 0} its first
      // value. The tree owns the data object and deletes it with the item.
      const wxTreeItemId item = tree_->AppendItem(root, ToWx(groups[group].name), -1, -1, new ItemData({group_idx, -1}));
      tree_->SetItemBold(item, group_idx == logic_.GetDefaultGroup());
      if (selected == Item{group_idx, -1}) to_select = item;
      for (std::size_t value = 0; value < groups[group].values.size(); ++value) {
        const Item value_item{group_idx, static_cast<int>(value)};
        const wxTreeItemId child =
            tree_->AppendItem(item, ToWx(groups[group].values[value]), -1, -1, new ItemData(value_item));
        if (selected == value_item) to_select = child;
      }
      // Done after the values have been added, since an item without children has nothing to
      // expand.
      if (groups[group].expanded) tree_->Expand(item);
      group_items.push_back(item);
    }
    if (to_select.IsOk()) tree_->SelectItem(to_select);
    tree_->Thaw();
    shown_version_ = logic_.GetVersion();
    rebuilding_ = false;
    // The edit starts last, once the new items exist and events count as the user's again. With
    // three groups only 0 to 2 start an edit, and a negative number means none was asked for.
    const int edit = logic_.TakeLabelEditRequest();
    if (edit >= 0 && edit < static_cast<int>(group_items.size())) {
      tree_->SetFocus();
      tree_->EditLabel(group_items[static_cast<std::size_t>(edit)]);
    }
  }

  // The dragged rows' texts at their places in the list, from the first one down, in the
  // highlight colours; the gaps between them stay transparent. Rows scrolled out of sight are
  // left out, so the image is never taller than the list.
  wxBitmap RowsImage() const {
    std::vector<std::pair<wxRect, wxString>> shown;
    const wxRect client(list_->GetClientSize());
    for (const int row : dragged_rows_) {
      wxRect rect;
      // Skips a row that has no rectangle or lies outside the visible area.
      if (!list_->GetItemRect(row, rect) || !client.Intersects(rect)) continue;
      shown.emplace_back(rect, ToWx(logic_.GetValues()[static_cast<std::size_t>(row)]));
    }
    // If all dragged rows are scrolled away, the text of the first one stands in. The list is not
    // empty here, because the drag handler returns early when it is.
    if (shown.empty()) return TextImage(ToWx(logic_.GetValues()[static_cast<std::size_t>(dragged_rows_.front())]));
    const int top = shown.front().first.y;
    // GetBottom is the last pixel inside the row, hence the + 1. For rows 20 high at y 40 and y 80
    // the height is 99 + 1 - 40 = 60, and the second row is painted at 40.
    return PaintImage(client.width, shown.back().first.GetBottom() + 1 - top, [&](wxDC& dc) {
      for (const auto& [rect, text] : shown) PaintHighlighted(dc, wxRect(0, rect.y - top, rect.width, rect.height), text);
    });
  }
  wxBitmap TextImage(const wxString& text) const {
    // The extra 4 by 2 pixels leave a margin around the text, which is drawn 2 pixels from the
    // left.
    const wxSize size = list_->GetTextExtent(text) + wxSize(4, 2);
    return PaintImage(size.x, size.y, [&](wxDC& dc) { PaintHighlighted(dc, wxRect(size), text); });
  }
  static void PaintHighlighted(wxDC& dc, const wxRect& rect, const wxString& text) {
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(rect);
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
    // Centres the text vertically: in a row 20 high with characters 14 high it starts 3 pixels
    // down.
    dc.DrawText(text, rect.x + 2, rect.y + (rect.height - dc.GetCharHeight()) / 2);
  }
  // A bitmap whose unpainted parts are masked out.
  wxBitmap PaintImage(int width, int height, const std::function<void(wxDC&)>& paint) const {
    // This colour marks the transparent pixels, so anything painted in exactly this colour would
    // vanish too.
    const wxColour transparent(255, 0, 255);
    // A bitmap needs at least one pixel in each direction, even for an empty text.
    wxBitmap bitmap(std::max(width, 1), std::max(height, 1));
    {
      // The inner block ends the drawing context, which releases the bitmap before the mask is
      // made from it.
      wxMemoryDC dc(bitmap);
      dc.SetBackground(wxBrush(transparent));
      dc.Clear();
      dc.SetFont(list_->GetFont());
      paint(dc);
    }
    // The bitmap takes ownership of the mask.
    bitmap.SetMask(new wxMask(bitmap, transparent));
    return bitmap;
  }

  // Drags: the image of the texts follows the pointer; the dialog holds the mouse.
  void DragBegin(int source, const wxBitmap& image) {
    // A source other than 0 means that a drag is running, and DragMove and DragEnd do nothing
    // without one.
    drag_source_ = source;
    drop_target_ = wxTreeItemId();
    drag_image_ = std::make_unique<wxDragImage>(image);
    // The pointer sits 8 pixels inside the image. The last argument lets the image move over the
    // whole screen and not only inside the dialog.
    drag_image_->BeginDrag(wxPoint(8, 8), this, true);
    drag_image_->Move(ScreenToClient(wxGetMousePosition()));
    drag_image_->Show();
  }
  void DragMove(const wxPoint& position) {
    if (!drag_source_) return;
    // The image is hidden while the highlight changes, so that the tree does not repaint
    // underneath it and leave traces.
    drag_image_->Hide();
    const wxTreeItemId target = TreeItemAt(ClientToScreen(position));
    if (target != drop_target_) {
      if (drop_target_.IsOk()) tree_->SetItemDropHighlight(drop_target_, false);
      if (target.IsOk()) tree_->SetItemDropHighlight(target, true);
      drop_target_ = target;
      // Repaints the tree at once, before the image is shown again on top of it.
      tree_->Update();
    }
    drag_image_->Move(position);
    drag_image_->Show();
  }
  void DragEnd(bool drop) {
    if (!drag_source_) return;
    // Clearing the source first makes a second call return at once, for example if losing the
    // mouse is reported while the drag is being ended.
    const int source = std::exchange(drag_source_, 0);
    drag_image_->Hide();
    drag_image_->EndDrag();
    drag_image_.reset();
    if (drop_target_.IsOk()) tree_->SetItemDropHighlight(drop_target_, false);
    if (!drop) return;
    // Looked up only after the image has gone, so that the window found is the one below the
    // pointer.
    wxWindow* under = wxFindWindowAtPoint(wxGetMousePosition());
    const Item target = ItemOf(TreeItemAt(wxGetMousePosition()));
    // The target may be empty when the drop is on free space in the tree, and the logic decides
    // what that means. List rows dropped back on the list, and drops anywhere else, do nothing.
    if (IsWithin(under, tree_)) {
      if (source == 1) CallLogic([&] { logic_.DropRowsOnTree(dragged_rows_, target); });
      if (source == 2) CallLogic([&] { logic_.DropItemOnTree(dragged_item_, target); });
    } else if (IsWithin(under, list_) && source == 2) {
      CallLogic([&] { logic_.DropItemOnList(dragged_item_); });
    }
  }
  // The tree item under a screen point; none over empty space or outside the tree.
  wxTreeItemId TreeItemAt(const wxPoint& screen) const {
    if (!IsWithin(wxFindWindowAtPoint(screen), tree_)) return {};
    int flags = 0;
    const wxTreeItemId item = tree_->HitTest(tree_->ScreenToClient(screen), flags);
    // Only the icon and the label count as the item. The expand button, the indent and the space
    // to the right give none.
    return (flags & wxTREE_HITTEST_ONITEM) ? item : wxTreeItemId();
  }
  static bool IsWithin(wxWindow* window, wxWindow* ancestor) {
    // Climbs through the parents, because the window found may be a child of the control. A null
    // window gives false.
    for (; window; window = window->GetParent()) {
      if (window == ancestor) return true;
    }
    return false;
  }

  COneToOneMappingDlg& logic_;
  ValuesList* list_;
  wxTreeCtrl* tree_;
  // No rebuild has been done yet.
  int shown_version_ = -1;
  bool rebuilding_ = false;
  // 0 is no drag, 1 is rows from the list and 2 is an item from the tree.
  int drag_source_ = 0;
  std::vector<int> dragged_rows_;
  Item dragged_item_;
  wxTreeItemId drop_target_;
  std::unique_ptr<wxDragImage> drag_image_;
};

}  // namespace

// The window class is local to this source, so this call is how the program makes it known. It has
// to come before the mapping dialog is to open in a window.
void RegisterOneToOneMappingWindow() {
  pelmaris::ui::RegisterDialogWindow<COneToOneMappingDlg, COneToOneMappingDlgWindow>();
}
