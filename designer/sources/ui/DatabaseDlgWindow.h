#pragma once
#include <wx/textctrl.h>

#include "designer/sources/DatabaseDlg.h"
#include "platform/ui/dialog_window.h"

// "Database": the connection string, its password masked.
class CDatabaseDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CDatabaseDlgWindow(wxWindow* parent, CDatabaseDlg& logic);

 protected:
  void TransferIn() override;
  void TransferOut() override;

 private:
  CDatabaseDlg& m_logic;
  wxTextCtrl* m_connection;
};

// "Connect": user name and password of a data source.
class CConnectDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CConnectDlgWindow(wxWindow* parent, CConnectDlg& logic);

 protected:
  void TransferIn() override;
  void TransferOut() override;

 private:
  CConnectDlg& m_logic;
  wxTextCtrl* m_dsn;
  wxTextCtrl* m_user;
  wxTextCtrl* m_password;
};
