/*
 * Declares two table choosers: one with options that can change the rows while it is open, one for
 * a fixed list. Both keep a reference to their logic, whose m_rows supplies the rows and receives
 * the ticks.
 */
#pragma once
#include <wx/checkbox.h>

#include "designer/sources/TableDlg.h"
#include "designer/sources/TableODBCDlg.h"
#include "designer/sources/ui/TableListCtrl.h"
#include "platform/ui/dialog_window.h"

// The chooser of a connection's tables.
class CTableODBCDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CTableODBCDlgWindow(wxWindow* parent, CTableODBCDlg& logic);

 protected:
  void TransferIn() override;
  void TransferOut() override;
  void RefreshFromLogic() override;

 private:
  CTableODBCDlg& m_logic;
  wxCheckBox* m_showOnlyTables;
  wxCheckBox* m_prefix;
  // Owned by the window as its child, like the check boxes, so nothing here deletes it.
  CTableListCtrl* m_list;
};

// The chooser of a list the caller gathered (Access, Excel).
class CTableDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CTableDlgWindow(wxWindow* parent, CTableDlg& logic);

 protected:
  void TransferOut() override;
  void RefreshFromLogic() override;

 private:
  CTableDlg& m_logic;
  CTableListCtrl* m_list;
};
