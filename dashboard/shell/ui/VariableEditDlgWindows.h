#pragma once
// The windows of the three variable-editing dialogs. The name edit turns letters to lower
// case as they are typed and is read-only in modify mode.
#include "dashboard/shell/VariableEditDlg.h"
#include "platform/ui/dialog_window.h"

class wxFlexGridSizer;
class wxSpinButton;
class wxTextCtrl;

class CVariableEditDlgWindow : public pelmaris::ui::DialogWindow {
 protected:
  CVariableEditDlgWindow(wxWindow* parent, CVariableEditDlg& logic, const wxString& caption, const char* name_label);
  // The name row is in; the subclass adds its rows, then calls Finish.
  wxFlexGridSizer* Fields() { return m_fields; }
  void Finish();
  void TransferIn() override;
  void TransferOut() override;
  // False (with the message shown) when a field cannot be read; OK and Preview stop then.
  virtual bool CheckFields() { return true; }

 private:
  CVariableEditDlg& m_logic;
  wxFlexGridSizer* m_fields;
};

class CVariableDlgWindow : public CVariableEditDlgWindow {
 public:
  CVariableDlgWindow(wxWindow* parent, CVariableDlg& logic);

 protected:
  void TransferIn() override;
  void TransferOut() override;

 private:
  CVariableDlg& m_logic;
};

class CVariableDateDlgWindow : public CVariableEditDlgWindow {
 public:
  CVariableDateDlgWindow(wxWindow* parent, CVariableDateDlg& logic);

 protected:
  void TransferIn() override;
  void TransferOut() override;
  bool CheckFields() override;

 private:
  void OnFormatCodes();

  CVariableDateDlg& m_logic;
  wxSpinButton* m_spin;
};

class CVariableRegistryDlgWindow : public CVariableEditDlgWindow {
 public:
  CVariableRegistryDlgWindow(wxWindow* parent, CVariableRegistryDlg& logic);

 protected:
  void TransferIn() override;
  void TransferOut() override;

 private:
  CVariableRegistryDlg& m_logic;
};
