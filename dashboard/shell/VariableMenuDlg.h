#pragma once
// The variable button shared by the publishing dialogs: a menu of the dashboard's variables
// whose choice puts a variable tag into one edit (the dialog's target), replacing the
// selection; the edit's own undo takes an insertion back.
#include "platform/core/collections.h"
#include "platform/core/dialog_logic.h"

class CVariableMenuDlg : public CDialogLogic {
 public:
  static constexpr int IDC_VARIABLE_BUTTON = 1052;
  // Menu items are 32800 + index; the range stops at 32999, so at most 200 names are listed.
  static constexpr UINT kFirstVariableCommand = 32800;
  static constexpr UINT kLastVariableCommand = 32999;

  using CDialogLogic::CDialogLogic;

  // The button: false (and the message shown) when the dashboard has no variable.
  bool OnVariableMenu();
  // The names the menu lists, in order (the first 200).
  CStringArray GetMenuNames() const;
  // The tag a menu command puts in, "[pelmarisvariable:<name>]"; empty when the id names no variable.
  CString TagFor(UINT id) const;
  // A menu command: the tag replaces the target's selection; false when the id names no variable.
  bool OnInsertVariable(UINT id);

  // The edit the tags go into, and its selection (the caret when both are equal).
  virtual CString& VariableTarget() = 0;
  int m_nSelStart = 0;
  int m_nSelEnd = 0;

  CStringArray m_arrVariableNames;
};
