#pragma once
#include <wx/listctrl.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include "designer/sources/QueryDialogs.h"
#include "platform/ui/dialog_window.h"

// "New Query": a query's name (also renaming and copying, with their own titles).
class CNewQueryDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CNewQueryDlgWindow(wxWindow* parent, CNewQueryDlg& logic);

 protected:
  void TransferIn() override;
  void TransferOut() override;
  void RefreshFromLogic() override;

 private:
  CNewQueryDlg& m_logic;
  wxTextCtrl* m_name;
};

// "Show / Hide columns": ticked columns show.
class CShowHideColumnsDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CShowHideColumnsDlgWindow(wxWindow* parent, CShowHideColumnsDlg& logic);

 protected:
  void TransferOut() override;
  void RefreshFromLogic() override;

 private:
  CShowHideColumnsDlg& m_logic;
  wxListCtrl* m_columns;
};

// "SQL Query": the generated statement, read-only.
class CSQLQueryDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CSQLQueryDlgWindow(wxWindow* parent, CSQLQueryDlg& logic);

 protected:
  void TransferIn() override;

 private:
  CSQLQueryDlg& m_logic;
  wxStyledTextCtrl* m_sql;
};
