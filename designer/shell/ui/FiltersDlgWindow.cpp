// The filter criteria manager's window: the condition as an always expanded tree, and the
// buttons that edit it.
#include <wx/button.h>
#include <wx/treectrl.h>

#include "designer/shell/FiltersDlg.h"
#include "designer/shell/ui/DesignerDialogWindows.h"
#include "designer/shell/ui/DialogControls.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/wx_text.h"

namespace {

// The tree row an item shows (its index in the logic's rows).
class RowData : public wxTreeItemData {
 public:
  // Handed to the tree with its item; the tree control owns it and deletes it with the item, so
  // nobody else may keep or free it.
  explicit RowData(int row) : row_(row) {}
  int Row() const { return row_; }

 private:
  int row_;
};

// The tree is a picture of the logic's rows. Selecting a row tells the logic its index, the
// buttons call the logic's commands, and a refresh rebuilds the tree when it no longer matches.
// There is no TransferOut: edits are made in the logic as they happen, and the window has a Close
// button but no Cancel.
class CFiltersDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CFiltersDlgWindow(wxWindow* parent, CFiltersDlg& logic) : DialogWindow(parent, logic, "Filter Criterias Manager"), logic_(logic) {
    if (!logic.m_title.IsEmpty()) SetTitle(pelmaris::ui::ToWx(logic.m_title));
    tree_ = new wxTreeCtrl(this, CFiltersDlg::IDC_TREE, wxDefaultPosition, wxSize(480, 320),
                           wxTR_HIDE_ROOT | wxTR_NO_LINES | wxTR_NO_BUTTONS | wxTR_SINGLE | wxBORDER_SUNKEN);
    // Leaving out the expand buttons does not stop a collapse by keyboard or double click; the
    // veto does.
    tree_->Bind(wxEVT_TREE_ITEM_COLLAPSING, [](wxTreeEvent& event) { event.Veto(); });
    tree_->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent&) { SelectionChanged(); });
    tree_->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent&) { CallLogic([this] { logic_.OnModify(); }); });
    // The tree passes Return on after activating the row, and the dialog would then press its
    // default button (Close) as well: Return on a row is taken here, once.
    tree_->Bind(wxEVT_TREE_KEY_DOWN, [this](wxTreeEvent& event) {
      const wxKeyEvent& key = event.GetKeyEvent();
      const bool enter = key.GetKeyCode() == WXK_RETURN || key.GetKeyCode() == WXK_NUMPAD_ENTER;
      // Other keys are passed on so that the tree can still be moved through. With no row
      // selected, Return goes on too and can reach the default button.
      if (!enter || key.HasModifiers() || SelectedTreeRow() < 0) {
        event.Skip();
        return;
      }
      CallLogic([this] { logic_.OnModify(); });
    });
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    // Created without an action, because its handler needs the button itself to place the menu.
    auto* add = AddCommandButton(buttons, CFiltersDlg::IDC_ADD, "Add", nullptr);
    add->Bind(wxEVT_BUTTON, [this, add](wxCommandEvent&) {
      // The menu is run first, and the logic is called only if an entry was chosen; closing the
      // menu changes nothing.
      if (const auto id = designer_ui::PopupAtTopRight(*add, logic_.BuildAddMenu())) {
        CallLogic([&] { logic_.OnCommand(*id); });
      }
    });
    AddCommandButton(buttons, CFiltersDlg::IDC_MODIFY, "Modify...", [this] { logic_.OnModify(); });
    AddCommandButton(buttons, CFiltersDlg::IDC_DELETE, "Delete...", [this] { logic_.OnDelete(); });
    buttons->AddSpacer(12);
    AddCommandButton(buttons, CFiltersDlg::IDC_MOVE_UP, "Move Up", [this] { logic_.OnMoveUp(); });
    AddCommandButton(buttons, CFiltersDlg::IDC_MOVE_DOWN, "Move Down", [this] { logic_.OnMoveDown(); });
    buttons->AddStretchSpacer();
    auto* close = new wxButton(this, IDOK, "Close");
    close->SetDefault();
    buttons->Add(close, 0, wxEXPAND);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(tree_, 1, wxALL | wxEXPAND, 8);
    sizer->Add(buttons, 0, wxTOP | wxBOTTOM | wxRIGHT | wxEXPAND, 8);
    SetSizerAndFit(sizer);
  }

 protected:
  void TransferIn() override { Rebuild(); }
  void RefreshFromLogic() override {
    // Rebuilds only if a text, a criteria pointer or the selected row differs, so that an
    // unchanged tree is not emptied and filled again. The pointers also reveal two conditions with
    // equal texts that changed places.
    if (Snapshot() != shown_ || SelectedTreeRow() != logic_.GetSelectedRow()) Rebuild();
  }

 private:
  void Rebuild() {
    // Emptying the tree and selecting an item can raise selection events. Without this flag
    // SelectionChanged would pass those passing states to the logic and overwrite the selected row
    // that is read further down.
    rebuilding_ = true;
    tree_->DeleteAllItems();
    const wxTreeItemId root = tree_->AddRoot("");
    std::vector<wxTreeItemId> items;
    const auto& rows = logic_.GetRows();
    for (std::size_t row = 0; row < rows.size(); ++row) {
      // A parent must come before its children in the rows, as items holds only the rows already
      // added. With parents -1, 0, 1 the first row goes under the hidden root, the second under
      // items[0] and the third under items[1].
      const wxTreeItemId parent = rows[row].parent < 0 ? root : items[static_cast<std::size_t>(rows[row].parent)];
      items.push_back(tree_->AppendItem(parent, pelmaris::ui::ToWx(rows[row].text), -1, -1, new RowData(static_cast<int>(row))));
    }
    // Done after all rows are in, since an item without children has nothing to expand.
    tree_->ExpandAll();
    // items has one entry for each row in the same order, so the logic's row number picks the item
    // directly. It must be below the number of rows; a negative one selects nothing.
    if (logic_.GetSelectedRow() >= 0) tree_->SelectItem(items[static_cast<std::size_t>(logic_.GetSelectedRow())]);
    shown_ = Snapshot();
    rebuilding_ = false;
  }
  // What the tree shows; the logic rebuilds its rows after each change.
  std::vector<std::pair<CString, const CCriteria*>> Snapshot() const {
    // The criteria pointers serve as identities to compare and are not followed, so a snapshot may
    // hold one whose object has since been deleted.
    std::vector<std::pair<CString, const CCriteria*>> rows;
    for (const auto& row : logic_.GetRows()) rows.emplace_back(row.text, row.criteria);
    return rows;
  }
  int SelectedTreeRow() const {
    const wxTreeItemId item = tree_->GetSelection();
    // No selection, or an item without RowData such as the root, gives -1, the value for "no row".
    const auto* data = item.IsOk() ? static_cast<RowData*>(tree_->GetItemData(item)) : nullptr;
    return data ? data->Row() : -1;
  }
  void SelectionChanged() {
    if (!rebuilding_) logic_.SetSelectedRow(SelectedTreeRow());
  }

  CFiltersDlg& logic_;
  wxTreeCtrl* tree_;
  // The snapshot taken at the end of the last Rebuild; RefreshFromLogic compares the logic's
  // present rows with it.
  std::vector<std::pair<CString, const CCriteria*>> shown_;
  bool rebuilding_ = false;
};

}  // namespace

void RegisterFiltersWindow() {
  pelmaris::ui::RegisterDialogWindow<CFiltersDlg, CFiltersDlgWindow>();
}
