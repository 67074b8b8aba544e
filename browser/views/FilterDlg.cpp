/*
 * Runs a member tree whose branches are read from the cube the first time they are expanded.
 * OnInitDialog opens the tree along the path to an initial member, or just the root when there is
 * none. Select keeps the OK button in step with the chosen item, and OnOK stores that item's
 * unique name and whether it has siblings on either side.
 */
#include "browser/views/FilterDlg.h"

#include "browser/document/AutomationCall.h"
#include "platform/core/dispatch.h"
#include "platform/core/exceptions.h"
#include "platform/core/ui_services.h"

using browser::TextOf;
using pelmaris::core::Variant;

namespace {

// A value of another type than I4 does not count as a leaf, so such a member stays expandable.
bool IsLeafMark(const Variant& value) { return value.Type() == pelmaris::core::VarType::I4 && value.GetI4() == 1; }

}  // namespace

CFilterDlg::CFilterDlg(CPelmarisReaderDoc* document, CDimension* dimension, CString title, std::uint8_t allow_leaf)
    : CDialogLogic(IDD), m_bAllowLeaf(allow_leaf), m_pDimension(dimension), m_pDocument(document), m_strTitle(std::move(title)) {
  m_strCaption = m_strTitle;
}

bool CFilterDlg::OnInitDialog() {
  m_pRoot = std::make_unique<TreeItem>();
  Select(nullptr);
  if (!m_pDimension) return true;
  m_pRoot->text = m_pDimension->m_strName;
  m_pRoot->unique_name = m_pDimension->GetUniqueName();
  m_pRoot->bold = true;
  if (m_strInitialMember.IsEmpty()) {
    OnItemExpanding(*m_pRoot);
    m_pRoot->expanded = true;
    return true;
  }
  m_MemberPath.RemoveAll();
  m_pDocument->GetMemberPath(m_strInitialMember, m_MemberPath, true);
  TreeItem* current = m_pRoot.get();
  // The path runs from the top down and the root item already stands for entry 0. If a member is
  // not found among the children, the deepest one reached is selected.
  for (int path_idx = 1; path_idx < m_MemberPath.GetSize(); ++path_idx) {
    OnItemExpanding(*current);
    current->expanded = true;
    TreeItem* child = FindChildItem(*current, m_MemberPath[path_idx]);
    if (!child) break;
    current = child;
  }
  Select(current);
  return true;
}

void CFilterDlg::OnItemExpanding(TreeItem& item) {
  // The flag is set before the query, so a branch is asked for once, even when the query fails.
  if (item.expanded_once || item.unique_name.IsEmpty()) return;
  item.expanded_once = true;
  CWaitCursor wait;
  const std::optional<Variant> cellset = m_pDocument->OpenCellset(m_pDocument->BuildLeafFlagsQuery(item.unique_name));
  if (!cellset) {
    item.has_children = false;
    AfxThrowUserException();
  }
  // A failing read keeps the children inserted so far.
  try {
    const Variant axes = browser::Invoke(*cellset, u"Axes");
    if (browser::CountOf(axes) != 1) return;
    const Variant positions = browser::Invoke(browser::ItemAt(axes, 0), u"Positions");
    const int count = browser::CountOf(positions);
    for (int position_idx = 0; position_idx < count; ++position_idx) {
      const Variant members = browser::Invoke(browser::ItemAt(positions, position_idx), u"Members");
      // A position can hold several members; the last one becomes the child.
      const Variant member = browser::ItemAt(members, browser::CountOf(members) - 1);
      auto child = std::make_unique<TreeItem>();
      child->text = TextOf(browser::Invoke(member, u"Caption"));
      child->unique_name = TextOf(browser::Invoke(member, u"UniqueName"));
      child->has_children = !IsLeafMark(browser::Invoke(browser::Invoke(*cellset, u"Item", {Variant(position_idx)}), u"Value"));
      child->parent = &item;
      item.children.push_back(std::move(child));
    }
  } catch (const pelmaris::core::DispatchError&) {
  }
  if (item.children.empty()) item.has_children = false;
}

CFilterDlg::TreeItem* CFilterDlg::FindChildItem(const TreeItem& parent, const CString& unique_name) {
  for (const auto& child : parent.children) {
    if (child->unique_name == unique_name) return child.get();
  }
  return nullptr;
}

void CFilterDlg::Select(TreeItem* item) {
  m_pSelected = item;
  EnableControl(IDOK, CanOK());
}

bool CFilterDlg::CanOK() const { return m_pSelected && (m_bAllowLeaf || m_pSelected->has_children); }

bool CFilterDlg::OnOK() {
  if (!m_pSelected) {
    AfxMessageBox(u"Please select a tree item");
    return false;
  }
  // Tested again because expanding an item can clear has_children after the button was enabled.
  if (!CanOK()) return false;
  m_strSelectedMember = m_pSelected->unique_name;
  m_bHasPrevious = 0;
  m_bHasNext = 0;
  // The root has no parent and keeps both flags at 0, as does an only child, being first and last
  // at once.
  if (const TreeItem* parent = m_pSelected->parent) {
    m_bHasPrevious = parent->children.front().get() != m_pSelected;
    m_bHasNext = parent->children.back().get() != m_pSelected;
  }
  return true;
}
