#pragma once
// "Select a registry value": the two root keys of the emulated registry, opened one level at a
// time; the result is the path of the selected key or value.
#include <memory>
#include <vector>

#include "platform/core/dialog_logic.h"
#include "platform/core/registry.h"

struct RegistryNode {
  enum Image { kKey = 0, kOpenKey = 1, kValue = 2 };

  CString text;  // the key's or value's name, "(Default)" for the unnamed value
  CString path;  // "HKCU\Software\X"; a value's path is its key's, "\" and its name
  bool is_value = false;
  RegistryNode* parent = nullptr;
  std::vector<std::unique_ptr<RegistryNode>> children;
};

class CRegistryDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 436;
  static constexpr int IDC_TREE = 1087;

  explicit CRegistryDlg(const pelmaris::core::Registry& registry = pelmaris::core::Registry::Current());

  // "HKEY_CURRENT_USER" and "HKEY_LOCAL_MACHINE".
  bool OnInitDialog() override;
  // A key expands: while it has no child, its subkeys then its values are added, in the
  // registry's order. A key that cannot be opened gets none and keeps its expand button.
  void OnItemExpanding(RegistryNode& node);
  void OnSelChanged(const RegistryNode* node) { m_pSelected = node; }
  // The selected item's path, "" when none.
  bool OnOK() override;

  const std::vector<std::unique_ptr<RegistryNode>>& GetRoots() const { return m_roots; }

  CString m_strPath;

 private:
  const pelmaris::core::Registry& m_registry;
  std::vector<std::unique_ptr<RegistryNode>> m_roots;
  const RegistryNode* m_pSelected = nullptr;
};
