#pragma once
#include "platform/core/dialog_logic.h"

class CTaskServices;

// "Copy Report to Another Folder": the copy action's dashboard and destination.
class CCopyReportDlg : public CDialogLogic {
 public:
  enum { IDD = 148, IDC_DASHBOARD = 1004, IDC_BROWSE = 1069, IDC_DEST = 1003, IDC_BROWSE_DEST = 1070,
         IDC_DEPENDENCIES = 1101 };
  explicit CCopyReportDlg(const CTaskServices& services) : CDialogLogic(IDD), m_services(services) {}

  // Paths typed relative are made whole against the folder the user sees.
  bool OnOK() override;

  void OnBrowseDashboard();
  void OnBrowseDestination();

  CString m_strDashboard;
  CString m_strDestFile;
  bool m_bCopyDependencies = false;

 private:
  const CTaskServices& m_services;
};
