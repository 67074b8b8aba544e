#pragma once
// The "Copy To Folder" dialog's values: the destination page and whether the embedded files go too.
#include "dashboard/engine/PublishSettings.h"
#include "dashboard/shell/VariableMenuDlg.h"

class CCopyToFolderDlg : public CVariableMenuDlg {
 public:
  static constexpr UINT IDD = 422;
  static constexpr int IDC_BROWSE = 1016;
  static constexpr int IDC_DEST_FILE = 1049;
  static constexpr int IDC_COPY_DEPENDENCIES = 1051;

  CCopyToFolderDlg() : CVariableMenuDlg(IDD) {}

  CString& VariableTarget() override { return m_settings.destFile; }

  CopySettings m_settings;
};
