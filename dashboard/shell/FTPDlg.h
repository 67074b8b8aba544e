#pragma once
// The "Upload via FTP" dialog's values: server, port, FTPS, credentials, the destination
// page and whether the embedded files go too. Nothing typed is checked here: the upload
// refuses unusable values before curl runs.
#include "dashboard/engine/PublishSettings.h"
#include "dashboard/shell/VariableMenuDlg.h"

class CFTPDlg : public CVariableMenuDlg {
 public:
  static constexpr UINT IDD = 426;
  static constexpr int IDC_SERVER = 1037;
  static constexpr int IDC_PORT = 1038;
  static constexpr int IDC_FTPS = 1039;
  static constexpr int IDC_USERNAME = 1040;
  static constexpr int IDC_PASSWORD = 1041;
  static constexpr int IDC_DEST_FILE = 1064;
  static constexpr int IDC_UPLOAD_DEPENDENCIES = 1065;

  CFTPDlg() : CVariableMenuDlg(IDD) {}

  CString& VariableTarget() override { return m_settings.destFile; }

  FtpSettings m_settings;
};
