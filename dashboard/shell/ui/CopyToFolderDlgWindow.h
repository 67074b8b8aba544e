#pragma once
// The window of "Copy To Folder": the destination with its variable button and "Browse...",
// and "Copy Dependencies too".
#include <memory>

#include "dashboard/shell/CopyToFolderDlg.h"
#include "dashboard/shell/ui/VariableButton.h"
#include "platform/ui/dialog_window.h"

class CCopyToFolderDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CCopyToFolderDlgWindow(wxWindow* parent, CCopyToFolderDlg& logic);

 protected:
  void TransferIn() override;
  void TransferOut() override;

 private:
  void OnBrowse();

  CCopyToFolderDlg& m_logic;
  std::unique_ptr<CVariableButton> m_variables;
};
