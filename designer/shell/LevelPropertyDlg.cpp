/*
 * Edits a level property's name and value expression, and holds the expression command shared with
 * other dialogs. LoadFromProperty and StoreToProperty copy between property and members, and are
 * called from outside; OnOK only checks. The key must be the same in both calls, or the expression
 * is stored under another query than the one it was read from.
 */
#include "designer/shell/LevelPropertyDlg.h"

#include "designer/shell/AdvancedExpressionDlg.h"
#include "designer/shell/DialogChecks.h"
#include "designer/shell/FieldMenu.h"
#include "platform/core/ui_services.h"

namespace {

constexpr const char16_t* kPattern = u"Column [[col]]\n";

}  // namespace

// The result says whether the id belongs to this button, not whether anything changed: a cancelled
// editor also returns true.
bool RunExpressionCommand(CTarnwickDoc& doc, UINT id, CString& expression, CString& valueType) {
  if (id == ID_ADVANCED_EXPRESSION) {
    CAdvancedExpressionDlg editor(&doc);
    // The editor works on copies, so cancelling leaves both the expression and its value type as
    // they were.
    editor.m_expression = expression;
    editor.m_valueType = valueType;
    if (RunModal(editor) == IDOK) {
      expression = editor.m_expression;
      valueType = editor.m_valueType;
    }
    return true;
  }
  if (!IsFieldMenuCommand(id)) return false;
  // The id is only a position in the menu, so the tables and the filter must be those the menu was
  // built with, or another field is found.
  const CField* field = FindFieldMenuField(QueryTables(doc.GetCurrentQuery()), FieldMenuFilter::kVisible, id);
  // An id in the field range but past the last field counts as handled and changes nothing.
  if (!field) return true;
  expression = FieldReferenceText(*field);
  valueType = field->GetValueTypeName();
  return true;
}

CLevelPropertyDlg::CLevelPropertyDlg(CTarnwickDoc* doc) : CDialogLogic(IDD), m_pDoc(doc) { m_strCaption = u"Property"; }

void CLevelPropertyDlg::LoadFromProperty(const CLevelProperty& property, const CString& key) {
  m_valueType = property.GetValueTypeName(false);
  m_name = property.m_strName;
  m_value = property.GetExpression(key);
}

void CLevelPropertyDlg::StoreToProperty(CLevelProperty& property, const CString& key) const {
  property.SetValueTypeName(m_valueType);
  property.m_strName = m_name;
  property.SetExpression(key, m_value);
}

bool CLevelPropertyDlg::OnInitDialog() {
  if (m_autoCheck) SetTimer(kCheckTimer, kCheckDelayMs);
  return true;
}

void CLevelPropertyDlg::OnTimer(UINT_PTR timer_id) {
  if (timer_id != kCheckTimer) return;
  // Makes the syntax check run once per opening instead of every 200 ms.
  KillTimer(kCheckTimer);
  CheckSyntaxAt(*m_pDoc, m_value, *m_pEdit, kPattern);
}

CPopupMenu CLevelPropertyDlg::BuildArrowMenu() const { return BuildExpressionButtonMenu(*m_pDoc); }

bool CLevelPropertyDlg::OnCommand(UINT id) { return RunExpressionCommand(*m_pDoc, id, m_value, m_valueType); }

bool CLevelPropertyDlg::OnOK() {
  CNameRules rules;
  // Names that differ only in case count as duplicates. m_otherNames must not hold this property's
  // own name, or an unchanged name would be refused.
  rules.isDuplicate = [this](const CString& name) {
    for (const CString& other : m_otherNames) {
      if (other.CompareNoCase(name) == 0) return true;
    }
    return false;
  };
  rules.duplicateMessage = u"This property name already exists for this level.";
  if (!CheckName(m_name, rules)) return false;
  return CheckValueExpression(*m_pDoc, m_value, *m_pEdit, u"Value should not be empty.", kPattern);
}
