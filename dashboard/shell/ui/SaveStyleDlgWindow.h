#pragma once
// The window of "Save Style": the name, typed or chosen among the styles of the folder.
#include "dashboard/shell/SaveStyleDlg.h"
#include "platform/ui/dialog_window.h"

class wxComboBox;

class CSaveStyleDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CSaveStyleDlgWindow(wxWindow* parent, CSaveStyleDlg& logic);

 protected:
  void TransferOut() override;
  void RefreshFromLogic() override;

 private:
  CSaveStyleDlg& m_logic;
  wxComboBox* m_names;
};
