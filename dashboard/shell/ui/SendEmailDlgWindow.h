#pragma once
// The window of "Send via Email" / "Publish to Blogger": recipients with "...", the server
// summary with "...", the subject with its variable button, and "Blogger's website...".
#include <memory>

#include "dashboard/shell/SendEmailDlg.h"
#include "dashboard/shell/ui/VariableButton.h"
#include "platform/ui/dialog_window.h"

class CSendEmailDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CSendEmailDlgWindow(wxWindow* parent, CSendEmailDlg& logic);

 protected:
  void TransferIn() override;
  void TransferOut() override;
  void RefreshFromLogic() override { TransferIn(); }

 private:
  void OnCommand(int id, void (CSendEmailDlg::*handler)());

  CSendEmailDlg& m_logic;
  std::unique_ptr<CVariableButton> m_variables;
};
