#pragma once
// Picks a field of the current query (the list is sorted; hidden and transformed fields too).
#include <utility>
#include <vector>

#include "designer/model/TarnwickDoc.h"
#include "platform/core/dialog_logic.h"

class CSelectFieldDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 269;
  static constexpr int IDC_LIST = 1068;

  // Without a current query or without tables: tells the user and throws CUserException.
  explicit CSelectFieldDlg(CTarnwickDoc* doc);

  bool OnInitDialog() override;
  bool OnOK() override;

  const std::vector<std::pair<CString, CField*>>& GetItems() const { return m_items; }

  CTarnwickDoc* m_pDoc;
  CField* m_pField = nullptr;
  int m_selected = -1;  // index in GetItems()

 private:
  std::vector<std::pair<CString, CField*>> m_items;
};

// The field the user picks in the dialog; nullptr when the dialog is cancelled.
CField* PickField(CTarnwickDoc& doc);
