/*
 * Shows the registry as a tree whose nodes are read one level at a time, when they are expanded.
 * Each node's path begins with the short name of its root, from which the expansion finds the key
 * to read, and OK hands back the path of the selected node.
 */
#include "dashboard/shell/RegistryDlg.h"

namespace {

using pelmaris::core::RegistryRoot;

std::unique_ptr<RegistryNode> MakeNode(const CString& text, const CString& path, bool is_value, RegistryNode* parent) {
  auto node = std::make_unique<RegistryNode>();
  node->text = text;
  node->path = path;
  node->is_value = is_value;
  node->parent = parent;
  return node;
}

}  // namespace

CRegistryDlg::CRegistryDlg(const pelmaris::core::Registry& registry) : CDialogLogic(IDD), m_registry(registry) {}

bool CRegistryDlg::OnInitDialog() {
  m_roots.clear();
  m_roots.push_back(MakeNode(u"HKEY_CURRENT_USER", u"HKCU", false, nullptr));
  m_roots.push_back(MakeNode(u"HKEY_LOCAL_MACHINE", u"HKLM", false, nullptr));
  // Clearing the roots destroyed the nodes, so an old selection would point at freed memory.
  m_pSelected = nullptr;
  return true;
}

void CRegistryDlg::OnItemExpanding(RegistryNode& node) {
  // A node that has children is not read again; one that stayed empty is read at each expansion.
  if (node.is_value || !node.children.empty()) return;
  const RegistryRoot root = node.path.Left(4) == u"HKLM" ? RegistryRoot::LocalMachine : RegistryRoot::CurrentUser;
  // Skips the four-letter root name and the backslash: "HKCU\Software" gives "Software", and a
  // root alone gives an empty key.
  const CString key = node.path.Mid(5);
  try {
    if (!m_registry.KeyExists(root, key)) return;
    for (const CString& name : m_registry.EnumKeys(root, key)) {
      node.children.push_back(MakeNode(name, node.path + u"\\" + name, false, &node));
    }
    // Every value is listed, whatever the length of its name or data.
    for (const auto& [name, value] : m_registry.EnumValues(root, key)) {
      // The default value has an empty name, so its path ends in a backslash, which tells it from
      // the path of its key.
      node.children.push_back(MakeNode(name.IsEmpty() ? CString(u"(Default)") : name, node.path + u"\\" + name, true, &node));
    }
  } catch (const pelmaris::core::RegistryError&) {
    node.children.clear();  // an unreadable registry file opens no key
  }
}

bool CRegistryDlg::OnOK() {
  m_strPath = m_pSelected ? m_pSelected->path : CString();
  return true;
}
