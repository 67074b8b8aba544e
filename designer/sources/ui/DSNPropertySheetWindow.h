#pragma once
#include <wx/listctrl.h>
#include <wx/notebook.h>

#include "designer/sources/DSNPropertySheet.h"
#include "platform/ui/dialog_window.h"

// "ODBC Data Sources": the system and the user data sources on two pages.
class CDSNPropertySheetWindow : public pelmaris::ui::DialogWindow {
 public:
  CDSNPropertySheetWindow(wxWindow* parent, CDSNPropertySheet& logic);

 protected:
  void TransferIn() override;
  void TransferOut() override;
  void RefreshFromLogic() override;

 private:
  wxWindow* MakePage(CPSParent& page, wxListCtrl*& list);
  void ShowRows(const CPSParent& page, wxListCtrl* list);

  CDSNPropertySheet& m_logic;
  wxNotebook* m_pages;
  wxListCtrl* m_systemList;
  wxListCtrl* m_userList;
};
