#pragma once
#include "platform/core/dialog_logic.h"

class CTaskServices;

// "Rebuild cube": the cube project a build action rebuilds.
class CRebuildCubeDlg : public CDialogLogic {
 public:
  enum { IDD = 138, IDC_PATH = 1003, IDC_BROWSE = 1069 };
  explicit CRebuildCubeDlg(const CTaskServices& services) : CDialogLogic(IDD), m_services(services) {}

  // Paths typed relative are made whole against the folder the user sees.
  bool OnOK() override;

  void OnBrowse();

  CString m_strPath;

 private:
  const CTaskServices& m_services;
};
