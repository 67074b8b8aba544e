#pragma once
// The window of "Select a registry value": a tree filled one level per first expansion.
#include "dashboard/shell/RegistryDlg.h"
#include "platform/ui/dialog_window.h"

class wxTreeCtrl;
class wxTreeItemId;

class CRegistryDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CRegistryDlgWindow(wxWindow* parent, CRegistryDlg& logic);

 protected:
  void RefreshFromLogic() override;

 private:
  void AddItem(const wxTreeItemId& parent, RegistryNode& node);
  RegistryNode* NodeOf(const wxTreeItemId& item) const;

  CRegistryDlg& m_logic;
  wxTreeCtrl* m_tree;
};
