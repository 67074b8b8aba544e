/*
 * Edits the dashboard's live variable array through a sorted list of raw pointers into it. New,
 * Modify and Delete change the array, set m_bChanged and call FillList, which rebuilds the
 * pointers and drops the selection. Any further change to the array must do the same, or
 * m_arrEntries could keep a pointer to a removed variable.
 */
#include "dashboard/shell/VariablesDlg.h"

#include <algorithm>
#include <memory>

#include "dashboard/shell/VariableEditDlg.h"
#include "platform/core/ui_services.h"

namespace {

std::unique_ptr<CVariableEditDlg> MakeEditDialog(int kind, const COwningArray<CVariable>& variables, bool modify) {
  switch (kind) {
    case kVariableScript: return std::make_unique<CVariableDlg>(variables, modify);
    case kVariableDate: return std::make_unique<CVariableDateDlg>(variables, modify);
    case kVariableRegistry: return std::make_unique<CVariableRegistryDlg>(variables, modify);
    default: return nullptr;
  }
}

}  // namespace

CVariablesDlg::CVariablesDlg(COwningArray<CVariable>& variables) : CDialogLogic(IDD), m_arrVariables(variables) {}

bool CVariablesDlg::OnInitDialog() {
  FillList();
  return true;
}

void CVariablesDlg::FillList() {
  m_arrEntries.clear();
  for (const auto& variable : m_arrVariables) m_arrEntries.push_back(variable.get());
  std::stable_sort(m_arrEntries.begin(), m_arrEntries.end(),
                   [](const CVariable* a, const CVariable* b) { return a->m_strName.CompareNoCase(b->m_strName) < 0; });
  // The old index could name another variable in the new order, so nothing stays selected.
  m_nSelection = -1;
  UpdateButtons();
}

CVariable* CVariablesDlg::Selected() const {
  return m_nSelection >= 0 ? m_arrEntries[static_cast<std::size_t>(m_nSelection)] : nullptr;
}

bool CVariablesDlg::CanEditSelected() const {
  const CVariable* variable = Selected();
  // A variable of another kind can be previewed, but not modified or deleted.
  return variable && variable->m_nKind >= kVariableScript && variable->m_nKind <= kVariableRegistry;
}

void CVariablesDlg::UpdateButtons() {
  EnableControl(IDC_MODIFY, CanEditSelected());
  EnableControl(IDC_DELETE, CanEditSelected());
  EnableControl(IDC_PREVIEW, Selected() != nullptr);
}

void CVariablesDlg::OnSelChange(int index) {
  m_nSelection = index >= 0 && index < static_cast<int>(m_arrEntries.size()) ? index : -1;
  UpdateButtons();
}

bool CVariablesDlg::RunEditDialog(CVariable& variable, bool modify) {
  const auto dialog = MakeEditDialog(variable.m_nKind, m_arrVariables, modify);
  if (!dialog) return false;
  // Fields go back into the variable only after OK, so Cancel leaves it as it was.
  if (modify) dialog->FillFrom(variable);
  if (RunModal(*dialog) != IDOK) return false;
  dialog->CopyTo(variable);
  return true;
}

void CVariablesDlg::OnNewVariable(UINT command) {
  auto variable = std::make_unique<CVariable>();
  variable->m_nKind = command == ID_NEW_DATE ? kVariableDate : command == ID_NEW_REGISTRY ? kVariableRegistry : kVariableScript;
  // The variable joins the array only after OK; otherwise the unique_ptr frees it on return.
  if (!RunEditDialog(*variable, false)) return;
  m_arrVariables.Add(std::move(variable));
  m_bChanged = true;
  FillList();
}

void CVariablesDlg::OnModify() {
  if (!CanEditSelected() || !RunEditDialog(*Selected(), true)) return;
  m_bChanged = true;
  FillList();
}

void CVariablesDlg::OnDelete() {
  if (!CanEditSelected()) return;
  CVariable* variable = Selected();
  if (AfxMessageBox(u"Are you sure you want to delete this variable?\r\n\r\n" + variable->m_strName, MB_YESNO | MB_ICONWARNING) != IDYES) {
    return;
  }
  // The list is sorted and the array is not, so the position is looked up by pointer, not taken
  // from m_nSelection.
  m_arrVariables.RemoveAt(m_arrVariables.IndexOf(variable));
  m_bChanged = true;
  FillList();
}

void CVariablesDlg::OnPreview() {
  CVariable* variable = Selected();
  if (!variable) return;
  // Evaluates the stored variable itself, unlike the editing dialogs' preview, and does not count
  // as a change.
  variable->Evaluate();
  AfxMessageBox(variable->m_strValue, MB_ICONINFORMATION);
}

bool CVariablesDlg::OnOK() {
  // The result depends on m_bChanged, so the dialog is ended here and false keeps the default OK
  // or Cancel from ending it with its own result.
  EndDialog(m_bChanged ? IDOK : IDCANCEL);
  return false;
}

bool CVariablesDlg::OnCancel() { return OnOK(); }
