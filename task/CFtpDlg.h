#pragma once
#include "platform/core/dialog_logic.h"

class CTaskServices;

// "Publish Report to FTP Site": the FTP action's server, account and destination.
class CFtpDlg : public CDialogLogic {
 public:
  enum { IDD = 147, IDC_DASHBOARD = 1004, IDC_BROWSE = 1069, IDC_DEPENDENCIES = 1101, IDC_SERVER = 1003,
         IDC_PORT = 1078, IDC_SECURE = 1082, IDC_DEST = 1097, IDC_USERNAME = 1015, IDC_PASSWORD = 1096 };
  explicit CFtpDlg(const CTaskServices& services) : CDialogLogic(IDD), m_services(services) {}

  // Paths typed relative are made whole against the folder the user sees.
  bool OnOK() override;

  void OnBrowseDashboard();

  CString m_strServer;
  CString m_strPort;
  bool m_bSecure = false;
  CString m_strDestFile = u"/";
  CString m_strUsername;
  CString m_strPassword;
  CString m_strDashboard;
  bool m_bUploadDependencies = false;

 private:
  const CTaskServices& m_services;
};
