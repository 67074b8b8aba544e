#pragma once
// The window of "Organize Styles": the styles of every report type in a tree whose labels are
// edited to rename them.
#include "dashboard/shell/OrganizeStylesDlg.h"
#include "platform/ui/dialog_window.h"

class wxTreeCtrl;
class wxTreeItemId;

class COrganizeStylesDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  COrganizeStylesDlgWindow(wxWindow* parent, COrganizeStylesDlg& logic);

 protected:
  void TransferIn() override;

 private:
  void FillTree();
  std::optional<COrganizeStylesDlg::Item> ItemOf(const wxTreeItemId& item) const;

  COrganizeStylesDlg& m_logic;
  wxTreeCtrl* m_tree;
};
