#pragma once
// The window of "Upload via FTP": server, port, FTPS, credentials, the destination with its
// variable button, and "Upload Dependencies too".
#include <memory>

#include "dashboard/shell/FTPDlg.h"
#include "dashboard/shell/ui/VariableButton.h"
#include "platform/ui/dialog_window.h"

class CFTPDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CFTPDlgWindow(wxWindow* parent, CFTPDlg& logic);

 protected:
  void TransferIn() override;
  void TransferOut() override;

 private:
  CFTPDlg& m_logic;
  std::unique_ptr<CVariableButton> m_variables;
};
