#pragma once
// The About box: the program's title and its version line.
#include "platform/core/dialog_logic.h"

class CAboutDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 100;
  static constexpr int IDC_VERSION = 1133;
  static constexpr int IDC_TITLE = 1281;

  CAboutDlg();
  // "Product Version: " and the product version.
  CString m_strVersion;
};
