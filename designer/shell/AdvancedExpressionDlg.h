#pragma once
// The multi-line VBScript editor of value expressions, with its snippet and field menu; OK
// checks the syntax and asks for the value type.
#include <vector>

#include "designer/model/TarnwickDoc.h"
#include "designer/shell/DialogEdit.h"
#include "designer/shell/PopupMenuItem.h"
#include "platform/core/dialog_logic.h"

class CAdvancedExpressionDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 262;
  static constexpr int IDC_EXPRESSION = 1165;
  static constexpr int IDC_INSERT = 1184;

  struct Snippet {
    UINT id;
    const char16_t* group;  // submenu of the insert menu
    const char16_t* item;
    const char16_t* text;   // what the command inserts
  };
  static const std::vector<Snippet>& GetSnippets();

  explicit CAdvancedExpressionDlg(CTarnwickDoc* doc);

  // The snippets, a separator and the current query's field menu; empty without a query.
  CPopupMenu BuildInsertMenu() const;
  // A snippet or a field command: replaces the edit's selection. False for other ids.
  bool OnCommand(UINT id);
  // Syntax check, then the value type (asked even for an empty expression).
  bool OnOK() override;

  // The window's control; null goes back to the logic's own text.
  void SetEdit(CDialogEdit* edit) { m_pEdit = edit ? edit : &m_ownEdit; }
  CTextDialogEdit& GetOwnEdit() { return m_ownEdit; }

  CTarnwickDoc* m_pDoc;
  CString m_expression;
  CString m_valueType;

 private:
  void Insert(const CString& text);

  CTextDialogEdit m_ownEdit{m_expression};
  CDialogEdit* m_pEdit = &m_ownEdit;
};
