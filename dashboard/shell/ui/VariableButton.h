#pragma once
// The "▶" button of the publishing dialogs: pops up the dashboard's variables at its right
// edge and puts the chosen tag into the target edit at the caret; Ctrl+Z in the edit takes
// the insertion back (a single-line GTK edit keeps no undo of its own).
#include <functional>

#include <wx/button.h>
#include <wx/textctrl.h>

#include "dashboard/shell/VariableMenuDlg.h"
#include "platform/ui/dialog_window.h"

class CVariableButton {
 public:
  // transferOut moves the other controls into the logic before the menu runs.
  CVariableButton(wxWindow* dialog, CVariableMenuDlg& logic, wxTextCtrl* target, std::function<void()> transferOut);

  wxButton* GetButton() const { return m_button; }

 private:
  void OnButton();
  void Insert(UINT command);
  void ShowTarget();

  wxWindow* m_dialog;
  CVariableMenuDlg& m_logic;
  wxTextCtrl* m_target;
  wxButton* m_button;
  std::function<void()> m_transferOut;
};
