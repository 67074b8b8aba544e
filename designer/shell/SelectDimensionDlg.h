#pragma once
// Picks a dimension of the project (the list is sorted).
#include <utility>
#include <vector>

#include "designer/model/TarnwickDoc.h"
#include "platform/core/dialog_logic.h"

class CSelectDimensionDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 270;
  static constexpr int IDC_LIST = 1068;

  explicit CSelectDimensionDlg(CTarnwickDoc* doc);

  bool OnInitDialog() override;
  bool OnOK() override;

  const std::vector<std::pair<CString, CDimension*>>& GetItems() const { return m_items; }

  CTarnwickDoc* m_pDoc;
  CDimension* m_pDimension = nullptr;
  int m_selected = -1;  // index in GetItems()

 private:
  std::vector<std::pair<CString, CDimension*>> m_items;
};
