#include "dashboard/shell/ui/RegistryDlgWindow.h"

#include <wx/sizer.h>
#include <wx/treectrl.h>

#include "dashboard/shell/ui/Bitmap430.h"
#include "platform/ui/wx_text.h"

namespace {

struct NodeData : wxTreeItemData {
  explicit NodeData(RegistryNode& node) : node(node) {}
  RegistryNode& node;
};

}  // namespace

CRegistryDlgWindow::CRegistryDlgWindow(wxWindow* parent, CRegistryDlg& logic)
    : DialogWindow(parent, logic, "Select a registry value"), m_logic(logic) {
  m_tree = new wxTreeCtrl(this, CRegistryDlg::IDC_TREE, wxDefaultPosition, wxSize(380, 360),
                          wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxBORDER_SUNKEN);
  m_tree->AssignImageList(CreateBitmap430ImageList());
  m_tree->AddRoot(wxString());
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_tree, 1, wxALL | wxEXPAND, 10);
  sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);

  m_tree->Bind(wxEVT_TREE_ITEM_EXPANDING, [this](wxTreeEvent& event) {
    RegistryNode* node = NodeOf(event.GetItem());
    if (!node || m_tree->GetChildrenCount(event.GetItem(), false) > 0) return;
    CallLogic([&] { m_logic.OnItemExpanding(*node); });
    for (auto& child : node->children) AddItem(event.GetItem(), *child);
  });
  m_tree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& event) { m_logic.OnSelChanged(NodeOf(event.GetItem())); });
}

void CRegistryDlgWindow::RefreshFromLogic() {
  // The roots arrive with OnInitDialog.
  if (m_tree->GetChildrenCount(m_tree->GetRootItem(), false) > 0) return;
  for (const auto& root : m_logic.GetRoots()) AddItem(m_tree->GetRootItem(), *root);
}

void CRegistryDlgWindow::AddItem(const wxTreeItemId& parent, RegistryNode& node) {
  const int image = node.is_value ? RegistryNode::kValue : RegistryNode::kKey;
  const int selected = node.is_value ? RegistryNode::kValue : RegistryNode::kOpenKey;
  const wxTreeItemId item = m_tree->AppendItem(parent, pelmaris::ui::ToWx(node.text), image, selected, new NodeData(node));
  m_tree->SetItemImage(item, RegistryNode::kOpenKey, wxTreeItemIcon_Expanded);
  m_tree->SetItemHasChildren(item, !node.is_value);
}

RegistryNode* CRegistryDlgWindow::NodeOf(const wxTreeItemId& item) const {
  auto* data = item.IsOk() ? static_cast<NodeData*>(m_tree->GetItemData(item)) : nullptr;
  return data ? &data->node : nullptr;
}
