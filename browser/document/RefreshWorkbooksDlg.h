#pragma once
#include <vector>

#include "browser/document/BrowserServices.h"
#include "browser/document/WorkbookList.h"
#include "platform/core/dialog_logic.h"

// "Refresh Excel workbooks": the cube's workbook list with Add, Remove and Refresh All.
class CRefreshWorkbooksDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 164;
  static constexpr int IDC_QUICK_REFRESH = 1021;
  static constexpr int IDC_LIST = 1023;
  static constexpr int IDC_ADD = 1024;
  static constexpr int IDC_REMOVE = 1025;
  static constexpr int IDC_REFRESH_ALL = 1026;

  // The services outlive the dialog.
  explicit CRefreshWorkbooksDlg(const CBrowserServices& services) : CDialogLogic(IDD), m_services(services) {}

  bool OnInitDialog() override;
  // The dialog has no OK button: Refresh All ends it with IDOK.
  void OnRefreshAll() { EndDialog(IDOK); }
  // Asks for workbooks from the last folder added from, then adds them.
  void OnAdd();
  // Adds chosen paths above the listed ones, in order; the first one's folder becomes the
  // next starting folder. Paths already listed (ignoring case) are skipped.
  void AddPaths(const std::vector<CString>& paths);
  // Removes every selected item from the list and the control.
  void OnRemove();
  void SetSelected(int item, bool selected);

  CWorkbookList m_WorkbookList;
  bool m_bQuickRefresh = false;
  // The list control's items and selection.
  std::vector<CString> m_Items;
  std::vector<bool> m_Selected;

 private:
  void UpdateButtons();

  const CBrowserServices& m_services;
};
