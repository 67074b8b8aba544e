#pragma once
#include <wx/textctrl.h>

#include "designer/sources/ListOfTablesDlg.h"
#include "designer/sources/RefreshTableDlg.h"
#include "designer/sources/ui/TableListCtrl.h"
#include "platform/ui/dialog_window.h"

// "Refresh table": the new table of one that the source no longer has, or Remove.
class CRefreshTableDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CRefreshTableDlgWindow(wxWindow* parent, CRefreshTableDlg& logic);

 protected:
  void TransferIn() override;
  void TransferOut() override;
  void RefreshFromLogic() override;

 private:
  CRefreshTableDlg& m_logic;
  wxTextCtrl* m_tableName;
  wxTextCtrl* m_originalName;
  CTableListCtrl* m_list;
};

// "Select the new table": the plain chooser of a table's new source table.
class CListOfTablesDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CListOfTablesDlgWindow(wxWindow* parent, CListOfTablesDlg& logic);

 protected:
  void TransferIn() override;
  void TransferOut() override;
  void RefreshFromLogic() override;

 private:
  CListOfTablesDlg& m_logic;
  wxTextCtrl* m_originalName;
  CTableListCtrl* m_list;
};

// "Refresh table": a read-only report.
class CMessagesDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CMessagesDlgWindow(wxWindow* parent, CMessagesDlg& logic);

 protected:
  void TransferIn() override;

 private:
  CMessagesDlg& m_logic;
  wxTextCtrl* m_messages;
};
