#include <wx/sizer.h>
#include <wx/treectrl.h>

#include "browser/views/FilterDlg.h"
#include "browser/views/ui/DialogWindows.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/guarded_call.h"
#include "platform/ui/wx_text.h"

namespace {

// Each tree item points at its logic item, which the dialog owns: nothing to free by hand.
class ItemData : public wxTreeItemData {
 public:
  explicit ItemData(CFilterDlg::TreeItem& item) : item_(item) {}
  CFilterDlg::TreeItem& Item() const { return item_; }

 private:
  CFilterDlg::TreeItem& item_;
};

class CFilterDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CFilterDlgWindow(wxWindow* parent, CFilterDlg& logic)
      : DialogWindow(parent, logic, pelmaris::ui::ToWx(logic.m_strTitle)), m_logic(logic) {
    m_wndTree = new wxTreeCtrl(this, CFilterDlg::IDC_TREE, wxDefaultPosition, wxSize(340, 300),
                               wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_wndTree, 1, wxALL | wxEXPAND, 10);
    sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(sizer);
    m_wndTree->Bind(wxEVT_TREE_ITEM_EXPANDING, &CFilterDlgWindow::OnItemExpanding, this);
    m_wndTree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& event) {
      if (m_building) return;
      m_logic.Select(event.GetItem().IsOk() ? &LogicItem(event.GetItem()) : nullptr);
    });
  }

 private:
  CFilterDlg::TreeItem& LogicItem(const wxTreeItemId& id) const {
    return static_cast<ItemData*>(m_wndTree->GetItemData(id))->Item();
  }

  void TakeShownSelection() {
    const wxTreeItemId shown = m_wndTree->GetSelection();
    m_logic.Select(shown.IsOk() && m_wndTree->IsSelected(shown) ? &LogicItem(shown) : nullptr);
  }

  wxTreeItemId AddItem(const wxTreeItemId& parent, CFilterDlg::TreeItem& item) {
    const wxTreeItemId id = parent.IsOk()
                                ? m_wndTree->AppendItem(parent, pelmaris::ui::ToWx(item.text), -1, -1, new ItemData(item))
                                : m_wndTree->AddRoot(pelmaris::ui::ToWx(item.text), -1, -1, new ItemData(item));
    m_wndTree->SetItemHasChildren(id, item.has_children);
    if (item.bold) m_wndTree->SetItemBold(id);
    return id;
  }

  void AddChildren(const wxTreeItemId& id, CFilterDlg::TreeItem& item) {
    if (m_wndTree->GetChildrenCount(id, false) > 0) return;
    for (const auto& child : item.children) {
      const wxTreeItemId child_id = AddItem(id, *child);
      if (child->expanded) AddChildren(child_id, *child);
      if (child.get() == m_logic.m_pSelected) m_selected = child_id;
    }
    m_wndTree->SetItemHasChildren(id, item.has_children);
    if (item.expanded) m_expand.push_back(id);
  }

  // The tree as the logic built it at start: expanded path and selection.
  void BuildTree() {
    CFilterDlg::TreeItem* root = m_logic.GetRoot();
    if (!root || root->unique_name.IsEmpty() || m_wndTree->GetRootItem().IsOk()) return;
    m_building = true;
    const wxTreeItemId root_id = AddItem(wxTreeItemId(), *root);
    // The toolkit's tree selects a new root by itself and sends no event; without a choice of
    // its own to show, the logic takes what the tree shows, so OK follows it.
    if (!m_logic.m_pSelected) TakeShownSelection();
    if (root == m_logic.m_pSelected) m_selected = root_id;
    if (root->expanded) AddChildren(root_id, *root);
    m_building = false;
  }

  void RefreshFromLogic() override {
    BuildTree();
    m_building = true;
    for (const wxTreeItemId& id : m_expand) m_wndTree->Expand(id);
    m_expand.clear();
    if (m_selected.IsOk()) {
      m_wndTree->SelectItem(m_selected);
      m_wndTree->EnsureVisible(m_selected);
      m_selected = wxTreeItemId();
    }
    m_building = false;
  }

  void OnItemExpanding(wxTreeEvent& event) {
    CFilterDlg::TreeItem& item = LogicItem(event.GetItem());
    if (m_building) return;
    pelmaris::ui::RunGuarded([&] { m_logic.OnItemExpanding(item); });
    AddChildren(event.GetItem(), item);
    m_expand.clear();
  }

  CFilterDlg& m_logic;
  wxTreeCtrl* m_wndTree;
  std::vector<wxTreeItemId> m_expand;
  wxTreeItemId m_selected;
  bool m_building = false;  // expansions and selection the logic already knows of
};

}  // namespace

void RegisterFilterWindow() {
  pelmaris::ui::RegisterDialogWindow<CFilterDlg, CFilterDlgWindow>();
}
