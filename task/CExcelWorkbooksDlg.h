#pragma once
#include <set>

#include "platform/core/collections.h"
#include "platform/core/dialog_logic.h"

class CTaskServices;

// "Refresh Excel workbooks": the workbook list of a workbook action, one row per path.
class CExcelWorkbooksDlg : public CDialogLogic {
 public:
  enum { IDD = 136, IDC_LIST = 1063, IDC_ADD = 1064, IDC_REMOVE = 1065 };
  explicit CExcelWorkbooksDlg(const CTaskServices& services) : CDialogLogic(IDD), m_services(services) {}

  bool OnInitDialog() override;
  bool OnOK() override;
  // Chosen files go to the top of the list, in the order the file dialog gives them.
  void OnAdd();
  void OnRemove();
  // Remove needs a selected row.
  void UpdateControls();

  CString m_strWorkbooks;  // paths joined by "|"
  CStringArray m_rows;
  std::set<int> m_selected;  // row indexes, set by the window

 private:
  const CTaskServices& m_services;
};
