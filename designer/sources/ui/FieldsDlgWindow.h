#pragma once
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "designer/sources/FieldsDlg.h"
#include "platform/ui/dialog_window.h"

// "Table properties": names and columns of one table; the buttons change the model at once.
class CFieldsDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CFieldsDlgWindow(wxWindow* parent, CFieldsDlg& logic);

 protected:
  void TransferIn() override;
  void RefreshFromLogic() override;

 private:
  void BindButton(int id, void (CFieldsDlg::*handler)());

  CFieldsDlg& m_logic;
  wxTextCtrl* m_displayName;
  wxTextCtrl* m_originalTable;
  wxListCtrl* m_columns;
  wxImageList m_images{16, 16, true, 3};
};
