/*
 * Declares the windows for the SQL Server login and for the choice of a database, each holding a
 * reference to a logic object that must outlive it.
 */
#pragma once
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "designer/sources/SqlServerDlg.h"
#include "platform/ui/dialog_window.h"

// "Connect to SQL Server": server (listed while the dialog is open), login, network and version.
class CSQLServerDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CSQLServerDlgWindow(wxWindow* parent, CSQLServerDlg& logic);

 protected:
  void TransferIn() override;
  void TransferOut() override;
  void RefreshFromLogic() override;

 private:
  CSQLServerDlg& m_logic;
  // Editable, so a server that the search did not list can be typed in.
  wxComboBox* m_server;
  wxTextCtrl* m_user;
  wxTextCtrl* m_password;
  wxCheckBox* m_trusted;
  wxCheckBox* m_tcpIp;
  wxTextCtrl* m_port;
  // Indexed by the logic's m_nVersion; the constructor's table of labels has the same order.
  wxRadioButton* m_versions[3];
};

// "Select database".
class CSQLServerDatabaseDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CSQLServerDatabaseDlgWindow(wxWindow* parent, CSQLServerDatabaseDlg& logic);

 protected:
  void TransferOut() override;
  void RefreshFromLogic() override;

 private:
  CSQLServerDatabaseDlg& m_logic;
  wxComboBox* m_database;
};
