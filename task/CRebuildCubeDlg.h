#pragma once
#include "platform/core/dialog_logic.h"

// "Rebuild cube": the cube project a build action rebuilds.
class CRebuildCubeDlg : public CDialogLogic {
 public:
  enum { IDD = 138, IDC_PATH = 1003, IDC_BROWSE = 1069 };
  CRebuildCubeDlg() : CDialogLogic(IDD) {}

  void OnBrowse();

  CString m_strPath;
};
