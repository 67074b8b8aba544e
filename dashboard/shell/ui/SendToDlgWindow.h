#pragma once
// The window of the recipients dialog, on the dashboard's or the task program's control ids
// (the logic's Controls).
#include "dashboard/shell/SendToDlg.h"
#include "platform/ui/dialog_window.h"

class CSendToDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CSendToDlgWindow(wxWindow* parent, CSendToDlg& logic);

 protected:
  void TransferIn() override;
  void TransferOut() override;

 private:
  void OnBrowse();

  CSendToDlg& m_logic;
};
