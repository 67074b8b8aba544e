#pragma once
// The window of "Variables": the sorted list and the New/Modify/Delete/Preview buttons.
#include "dashboard/shell/VariablesDlg.h"
#include "platform/ui/dialog_window.h"

class wxListBox;

class CVariablesDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CVariablesDlgWindow(wxWindow* parent, CVariablesDlg& logic);

 protected:
  void RefreshFromLogic() override;

 private:
  void OnNew();

  CVariablesDlg& m_logic;
  wxListBox* m_list;
};
