#pragma once
// The "▶" button of the publishing dialogs: pops up the dashboard's variables at its right
// edge and puts the chosen tag into the target editor at the caret, as the editor's own edit,
// so that Ctrl+Z in the editor takes exactly the insertion back.
#include <functional>

#include <wx/button.h>
#include <wx/stc/stc.h>

#include "dashboard/shell/VariableMenuDlg.h"
#include "platform/ui/dialog_window.h"

class CVariableButton {
 public:
  // transferOut moves the other controls into the logic before the menu runs.
  CVariableButton(wxWindow* dialog, CVariableMenuDlg& logic, wxStyledTextCtrl* target, std::function<void()> transferOut);

  wxButton* GetButton() const { return m_button; }

 private:
  void OnButton();
  void Insert(UINT command);

  wxWindow* m_dialog;
  CVariableMenuDlg& m_logic;
  wxStyledTextCtrl* m_target;
  wxButton* m_button;
  std::function<void()> m_transferOut;
};
