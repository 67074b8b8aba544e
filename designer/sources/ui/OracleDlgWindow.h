/*
 * Declares the windows for an Oracle login, an Oracle Express connection and the choice of an
 * Oracle home. They share one pattern: a reference to a logic object, which must outlive the
 * window, and pointers to child controls that wxWidgets destroys with it. The express window needs
 * no RefreshFromLogic of its own, as TransferIn sets all its fields; the home list has no
 * TransferIn, as RefreshFromLogic supplies its names.
 */
#pragma once
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "designer/sources/OracleDlg.h"
#include "platform/ui/dialog_window.h"

// "Connect to Oracle": a net service name, the login and the provider.
class COracleDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  COracleDlgWindow(wxWindow* parent, COracleDlg& logic);

 protected:
  void TransferIn() override;
  void TransferOut() override;
  void RefreshFromLogic() override;

 private:
  COracleDlg& m_logic;
  wxComboBox* m_service;
  wxTextCtrl* m_user;
  wxTextCtrl* m_password;
  wxRadioButton* m_microsoft;
  wxRadioButton* m_oracle;
};

// "Oracle Express - Connection".
class COracleExpressDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  COracleExpressDlgWindow(wxWindow* parent, COracleExpressDlg& logic);

 protected:
  void TransferIn() override;
  void TransferOut() override;

 private:
  COracleExpressDlg& m_logic;
  wxTextCtrl* m_server;
  wxTextCtrl* m_user;
  wxTextCtrl* m_password;
  wxTextCtrl* m_port;
  wxTextCtrl* m_database;
};

// "Select Oracle Home".
class COracleHomeSelectionDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  COracleHomeSelectionDlgWindow(wxWindow* parent, COracleHomeSelectionDlg& logic);

 protected:
  void TransferOut() override;
  void RefreshFromLogic() override;

 private:
  COracleHomeSelectionDlg& m_logic;
  wxListBox* m_homes;
};
