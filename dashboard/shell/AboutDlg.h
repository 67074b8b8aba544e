#pragma once
// The dashboard's About box: the product name, its version line and one line about the program.
#include "platform/core/dialog_logic.h"

class CAboutDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 100;
  static constexpr int IDC_VERSION = 1074;
  static constexpr int IDC_PRODUCT_NAME = 1099;

  CAboutDlg();

  // "Product Version: " and the product version, set by the application.
  CString m_strVersion;
};
