#pragma once
// Edits one member property of a level: its name and its value expression for the current
// query. The level dialog creates or updates the property from the members.
#include "designer/model/TarnwickDoc.h"
#include "designer/shell/DialogEdit.h"
#include "designer/shell/PopupMenuItem.h"
#include "platform/core/dialog_logic.h"

class CLevelPropertyDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 248;
  static constexpr int IDC_NAME = 1149;
  static constexpr int IDC_VALUE = 1165;
  static constexpr int IDC_ARROW = 1151;
  static constexpr UINT_PTR kCheckTimer = 125;
  static constexpr unsigned kCheckDelayMs = 200;

  explicit CLevelPropertyDlg(CTarnwickDoc* doc);

  // The property's name, value type and its value for the query of the key.
  void LoadFromProperty(const CLevelProperty& property, const CString& key);
  void StoreToProperty(CLevelProperty& property, const CString& key) const;

  bool OnInitDialog() override;
  bool OnOK() override;
  void OnTimer(UINT_PTR timer_id) override;

  CPopupMenu BuildArrowMenu() const;
  // A field command or "Advanced..."; false for other ids.
  bool OnCommand(UINT id);

  void SetEdit(CDialogEdit* edit) { m_pEdit = edit ? edit : &m_ownEdit; }
  CTextDialogEdit& GetOwnEdit() { return m_ownEdit; }

  CTarnwickDoc* m_pDoc;
  CString m_name;
  CString m_value;
  CString m_valueType;
  CStringArray m_otherNames;
  bool m_nameReadOnly = false;
  bool m_autoCheck = false;

 private:
  CTextDialogEdit m_ownEdit{m_value};
  CDialogEdit* m_pEdit = &m_ownEdit;
};

// The commands of the expression button the level, property and measure dialogs share:
// a field replaces the whole expression and gives its value type; "Advanced..." edits both.
bool RunExpressionCommand(CTarnwickDoc& doc, UINT id, CString& expression, CString& valueType);
