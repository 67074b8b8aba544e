#pragma once
// The variable button shared by the publishing dialogs: a menu of the dashboard's variables
// whose choice puts a variable tag into one edit (the dialog's target), replacing the
// selection, with one level of undo as the edit itself would keep it.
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
  // A menu command: the tag replaces the target's selection; false when the id names no variable.
  bool OnInsertVariable(UINT id);
  bool CanUndo() const { return m_bCanUndo; }
  // Puts the target back as it was before the last insertion.
  void Undo();
  // The user typed into the target: the insertion can no longer be undone.
  void ForgetUndo() { m_bCanUndo = false; }

  // The edit the tags go into, and its selection (the caret when both are equal), which the
  // window moves in and out around each insertion.
  virtual CString& VariableTarget() = 0;
  int m_nSelStart = 0;
  int m_nSelEnd = 0;

  CStringArray m_arrVariableNames;

 private:
  bool m_bCanUndo = false;
  CString m_strUndoText;
  int m_nUndoSelStart = 0;
  int m_nUndoSelEnd = 0;
};
