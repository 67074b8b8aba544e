#pragma once
// The window asking for the public mail service's account.
#include "dashboard/shell/GmailDlg.h"
#include "platform/ui/dialog_window.h"

class CGmailDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CGmailDlgWindow(wxWindow* parent, CGmailDlg& logic);

 protected:
  void TransferIn() override;
  void TransferOut() override;

 private:
  CGmailDlg& m_logic;
};
