#pragma once
// The account of the public mail service, asked for when its server is chosen without a user name.
#include "platform/core/dialog_logic.h"

class CGmailDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 420;
  static constexpr int IDC_USERNAME = 1040;
  static constexpr int IDC_PASSWORD = 1041;

  CGmailDlg() : CDialogLogic(IDD) {}

  CString m_strUsername;
  CString m_strPassword;
};
