#pragma once
#include "platform/core/dialog_logic.h"

// "Execute a command": the command line of a command action.
class CExecuteCommandDlg : public CDialogLogic {
 public:
  enum { IDD = 135, IDC_COMMAND = 1003 };
  CExecuteCommandDlg() : CDialogLogic(IDD) {}

  CString m_strCommand;
};
