#pragma once
// The "Upload via FTP" dialog's values: server, port, FTPS, credentials, the destination
// page and whether the embedded files go too. OK refuses a server or port the upload could
// not use, so nothing typed is lost to a failed upload.
#include "dashboard/engine/PublishSettings.h"
#include "dashboard/engine/RunTask.h"
#include "dashboard/shell/SettingsFieldChecks.h"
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
  bool OnOK() override {
    return CheckServerField(u"FTP Server", m_settings.server) && CheckPortField(u"Port Number", m_settings.port);
  }

  FtpSettings m_settings;
};
