#pragma once
// The window of the mail server dialog ("Send Via"), on the dashboard's or the task
// program's control ids (the logic's Controls).
#include "dashboard/shell/SendViaDlg.h"
#include "platform/ui/dialog_window.h"

class CSendViaDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CSendViaDlgWindow(wxWindow* parent, CSendViaDlg& logic);

 protected:
  void TransferIn() override;
  void TransferOut() override;
  void RefreshFromLogic() override { TransferIn(); }

 private:
  CSendViaDlg& m_logic;
};
