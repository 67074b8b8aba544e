/*
 * Shows a list of filter criteria as rows and applies each edit directly to that list. Menu
 * commands, the buttons and the auto-add timer lead to AddCriterionOnField, OnModify, OnDelete or
 * MoveSelected; these change the model, mark table previews as out of date and call RebuildTree.
 * The rows hold plain pointers to criteria owned by the list, so they must be rebuilt after a
 * removal. m_pDoc has to be set before any edit, since the edits dereference it.
 */
#include "designer/shell/FiltersDlg.h"

#include <algorithm>
#include <climits>

#include "designer/model/DesignerServices.h"
#include "designer/shell/AddFilterDlg.h"
#include "designer/shell/FieldMenu.h"
#include "designer/shell/FilterDateDlg.h"
#include "platform/core/ui_services.h"

namespace {

std::vector<int> Groups(const CCriterias& criterias) {
  std::vector<int> groups;
  for (const auto& criteria : criterias) groups.push_back(criteria->m_nGroup);
  return groups;
}

}  // namespace

CFiltersDlg::CFiltersDlg(CCriterias* criterias, const std::vector<CTable*>& tables)
    : CDialogLogic(IDD), m_pCriterias(criterias), m_pTables(tables) {
  m_strCaption = u"Filter Criterias Manager";
}

bool CFiltersDlg::OnInitDialog() {
  if (!m_title.IsEmpty()) m_strCaption = m_title;
  RebuildTree();
  // The criterion dialog is opened from a timer, so that OnInitDialog can return before another
  // modal dialog starts.
  if (m_pAutoAddField) SetTimer(kAutoAddTimer, kAutoAddDelayMs);
  return true;
}

void CFiltersDlg::OnTimer(UINT_PTR timer_id) {
  if (timer_id != kAutoAddTimer) return;
  // Stopped before the modal dialog opens; otherwise the timer could fire again while that dialog
  // runs and open a second one.
  KillTimer(kAutoAddTimer);
  SetSelectedRow(-1);
  AddCriterionOnField(m_pAutoAddField);
}

void CFiltersDlg::RebuildTree() {
  m_rows.clear();
  // Groups are expected to be numbered 1, 2, 3 without gaps. The loop ends at the first number
  // that no criterion has, so groups after a gap would not be shown.
  for (int group = 1;; ++group) {
    bool any = false;
    for (const auto& criteria : *m_pCriterias) {
      if (criteria->m_nGroup != group) continue;
      if (!any && group > 1) m_rows.push_back({u"OR"});
      m_rows.push_back({any ? u"AND" : u"("});
      // The parent is the row pushed just before. Two criteria in group 1 give "(" at row 0, its
      // criterion at 1 with parent 0, "AND" at 2, its criterion at 3 with parent 2, and ")" at 4.
      m_rows.push_back({criteria->GetDescription(), static_cast<int>(m_rows.size()) - 1, criteria.get()});
      any = true;
    }
    if (!any) break;
    m_rows.push_back({u")"});
  }
  m_selectedRow = -1;
  UpdateDialogControls();
}

CCriteria* CFiltersDlg::SelectedCriteria() const {
  // Null without a selection and also on "(", "AND", "OR" and ")" rows, so callers need only one
  // null test.
  return m_selectedRow >= 0 ? m_rows[static_cast<std::size_t>(m_selectedRow)].criteria : nullptr;
}

void CFiltersDlg::SetSelectedRow(int row) {
  m_selectedRow = row >= 0 && row < static_cast<int>(m_rows.size()) ? row : -1;
  UpdateDialogControls();
}

void CFiltersDlg::UpdateDialogControls() {
  const CCriteria* selected = SelectedCriteria();
  // With an empty list these start values remain, but then no criterion is selected and the
  // buttons are disabled anyway.
  int smallest = INT_MAX;
  int largest = INT_MIN;
  int in_largest = 0;
  for (const auto& criteria : *m_pCriterias) {
    smallest = std::min(smallest, criteria->m_nGroup);
    largest = std::max(largest, criteria->m_nGroup);
  }
  for (const auto& criteria : *m_pCriterias) in_largest += criteria->m_nGroup == largest ? 1 : 0;
  EnableControl(IDC_MODIFY, selected != nullptr);
  EnableControl(IDC_DELETE, selected != nullptr);
  EnableControl(IDC_MOVE_UP, selected && selected->m_nGroup > smallest);
  // A criterion alone in the last group cannot move down, as it would only form a last group of
  // its own again. With company there, it can split off into a new group.
  EnableControl(IDC_MOVE_DOWN, selected && !(selected->m_nGroup == largest && in_largest == 1));
}

CPopupMenu CFiltersDlg::BuildAddMenu() const { return BuildFieldMenu(m_pTables, FieldMenuFilter::kVisiblePlain); }

bool CFiltersDlg::OnCommand(UINT id) {
  if (!IsFieldMenuCommand(id)) return false;
  if (CField* field = FindFieldMenuField(m_pTables, FieldMenuFilter::kVisiblePlain, id)) AddCriterionOnField(field);
  return true;
}

bool CFiltersDlg::EditDateCriteria(CCriteria& criteria) {
  CFilterDateDlg dialog(criteria);
  if (RunModal(dialog) != IDOK) return false;
  CTable& table = *criteria.m_pField->m_pTable;
  // The probe runs only while the table's date style is still 0, and only after OK, so a cancelled
  // dialog does not trigger it.
  if (table.m_nDateStyle == 0) m_pDoc->Services().detectDateLiterals(*m_pDoc, table);
  dialog.StoreToCriteria(criteria);
  return true;
}

bool CFiltersDlg::EditOtherCriteria(CCriteria& criteria) {
  CAddFilterDlg dialog(criteria, m_pDoc);
  if (RunModal(dialog) != IDOK) return false;
  dialog.StoreToCriteria(criteria);
  return true;
}

// The dialog of the field's type class; on OK the table's preview is out of date.
bool CFiltersDlg::EditCriteria(CCriteria& criteria) {
  CField& field = *criteria.m_pField;
  const bool edited =
      field.GetTypeClass() == kTypeClassDate ? EditDateCriteria(criteria) : EditOtherCriteria(criteria);
  if (edited) field.m_pTable->m_bPreviewChanged = true;
  return edited;
}

void CFiltersDlg::AddCriterionOnField(CField* field) {
  if (!field) return;
  const CCriteria* selected = SelectedCriteria();
  auto criteria = std::make_unique<CCriteria>();
  criteria->m_pField = field;
  // A new criterion joins the selected one's group, as a further AND; without a selection it goes
  // into group 1.
  criteria->m_nGroup = selected ? selected->m_nGroup : 1;
  // On cancel the criterion is still owned here and is destroyed, leaving the list untouched.
  if (!EditCriteria(*criteria)) return;
  m_pCriterias->Add(std::move(criteria));
  RebuildTree();
  m_pDoc->SetChanged(1);
}

void CFiltersDlg::OnModify() {
  CCriteria* criteria = SelectedCriteria();
  if (!criteria) return;
  if (!EditCriteria(*criteria)) return;
  RebuildTree();
  m_pDoc->SetChanged(1);
}

void CFiltersDlg::OnDelete() {
  CCriteria* criteria = SelectedCriteria();
  if (!criteria) return;
  if (AfxMessageBox(u"Are you sure you want to delete this filter ?", MB_YESNO) != IDYES) return;
  // The table is reached through the criterion, so this must come before RemoveAt takes it off the
  // list that owns it.
  criteria->m_pField->m_pTable->m_bPreviewChanged = true;
  m_pDoc->SetChanged(1);
  m_pCriterias->RemoveAt(m_pCriterias->IndexOf(criteria));
  // Removing the only criterion of a group leaves a gap in the numbers, at which RebuildTree would
  // stop, so the groups are renumbered first.
  m_pCriterias->RenumberGroups();
  RebuildTree();
}

void CFiltersDlg::MoveSelected(int step, const CString& question) {
  CCriteria* criteria = SelectedCriteria();
  if (!criteria) return;
  if (AfxMessageBox(question, MB_YESNO) != IDYES) return;
  // Taken before the move, to tell a real regrouping from one that the renumbering undoes. Moving
  // the second of two criteria in group 1 down changes {1, 1} to {1, 2}, so the previews are
  // marked.
  const std::vector<int> before = Groups(*m_pCriterias);
  // Group 1 is the lowest, so a move up from there changes nothing.
  if (step > 0 || criteria->m_nGroup > 1) criteria->m_nGroup += step;
  m_pCriterias->RenumberGroups();
  // A move can turn AND into OR: the previews must not show rows of the old condition.
  if (Groups(*m_pCriterias) != before) {
    for (CTable* table : m_pTables) table->m_bPreviewChanged = true;
  }
  RebuildTree();
  m_pDoc->SetChanged(1);
}

void CFiltersDlg::OnMoveUp() { MoveSelected(-1, u"Are you sure you want to move this filter up ?"); }

void CFiltersDlg::OnMoveDown() { MoveSelected(1, u"Are you sure you want to move this filter down ?"); }
