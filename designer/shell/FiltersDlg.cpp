#include "designer/shell/FiltersDlg.h"

#include <algorithm>
#include <climits>

#include "designer/shell/AddFilterDlg.h"
#include "designer/shell/FieldMenu.h"
#include "designer/shell/FilterDateDlg.h"
#include "platform/core/ui_services.h"

namespace {

// The detection reports its own failures; the criterion is kept either way.
void DetectWithDocument(CTarnwickDoc& doc, CTable& table) {
  CString message;
  doc.DetectDateLiteralStyle(&table, message);
}

DateLiteralDetect& CurrentDetect() {
  static DateLiteralDetect detect = DetectWithDocument;
  return detect;
}

std::vector<int> Groups(const CCriterias& criterias) {
  std::vector<int> groups;
  for (const auto& criteria : criterias) groups.push_back(criteria->m_nGroup);
  return groups;
}

}  // namespace

void SetDateLiteralDetect(DateLiteralDetect detect) {
  CurrentDetect() = detect ? std::move(detect) : DateLiteralDetect(DetectWithDocument);
}

CFiltersDlg::CFiltersDlg(CCriterias* criterias, const std::vector<CTable*>& tables)
    : CDialogLogic(IDD), m_pCriterias(criterias), m_pTables(tables) {
  m_strCaption = u"Filter Criterias Manager";
}

bool CFiltersDlg::OnInitDialog() {
  if (!m_title.IsEmpty()) m_strCaption = m_title;
  RebuildTree();
  if (m_pAutoAddField) SetTimer(kAutoAddTimer, kAutoAddDelayMs);
  return true;
}

void CFiltersDlg::OnTimer(UINT_PTR timer_id) {
  if (timer_id != kAutoAddTimer) return;
  KillTimer(kAutoAddTimer);
  SetSelectedRow(-1);
  AddCriterionOnField(m_pAutoAddField);
}

void CFiltersDlg::RebuildTree() {
  m_rows.clear();
  for (int group = 1;; ++group) {
    bool any = false;
    for (const auto& criteria : *m_pCriterias) {
      if (criteria->m_nGroup != group) continue;
      if (!any && group > 1) m_rows.push_back({u"OR"});
      m_rows.push_back({any ? u"AND" : u"("});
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
  return m_selectedRow >= 0 ? m_rows[static_cast<std::size_t>(m_selectedRow)].criteria : nullptr;
}

void CFiltersDlg::SetSelectedRow(int row) {
  m_selectedRow = row >= 0 && row < static_cast<int>(m_rows.size()) ? row : -1;
  UpdateDialogControls();
}

void CFiltersDlg::UpdateDialogControls() {
  const CCriteria* selected = SelectedCriteria();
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
  EnableControl(IDC_MOVE_DOWN, selected && !(selected->m_nGroup == largest && in_largest == 1));
}

CPopupMenu CFiltersDlg::BuildAddMenu() const { return BuildFieldMenu(m_pTables, FieldMenuFilter::kVisiblePlain); }

bool CFiltersDlg::OnCommand(UINT id) {
  if (!IsFieldMenuCommand(id)) return false;
  if (CField* field = FindFieldMenuField(m_pTables, FieldMenuFilter::kVisiblePlain, id)) AddCriterionOnField(field);
  return true;
}

bool CFiltersDlg::EditDateCriteria(CField& field, CString& op, CString& value) {
  CFilterDateDlg dialog(value);
  dialog.m_fieldText = FieldReferenceText(field);
  dialog.m_operator = op;
  if (RunModal(dialog) != IDOK) return false;
  if (field.m_pTable->m_nDateStyle == 0) CurrentDetect()(*m_pDoc, *field.m_pTable);
  op = dialog.m_operator;
  value = dialog.m_from + u"-" + dialog.m_to;
  return true;
}

bool CFiltersDlg::EditOtherCriteria(CField& field, CString& op, CString& value) {
  CAddFilterDlg dialog(&field, m_pDoc);
  dialog.m_fieldText = FieldReferenceText(field);
  dialog.m_operator = op;
  dialog.m_value = value;
  if (RunModal(dialog) != IDOK) return false;
  op = dialog.m_operator;
  value = dialog.m_value;
  return true;
}

// The dialog of the field's type class; on OK the table's preview is out of date.
bool CFiltersDlg::EditCriteria(CField& field, CString& op, CString& value) {
  const bool edited = field.GetTypeClass() == kTypeClassDate ? EditDateCriteria(field, op, value)
                                                             : EditOtherCriteria(field, op, value);
  if (edited) field.m_pTable->m_bPreviewChanged = true;
  return edited;
}

void CFiltersDlg::AddCriterionOnField(CField* field) {
  if (!field) return;
  const CCriteria* selected = SelectedCriteria();
  const int group = selected ? selected->m_nGroup : 1;
  CString op;
  CString value;
  if (!EditCriteria(*field, op, value)) return;
  auto criteria = std::make_unique<CCriteria>();
  criteria->m_pField = field;
  criteria->m_strOperator = op;
  criteria->m_strValue = value;
  criteria->m_nGroup = group;
  m_pCriterias->Add(std::move(criteria));
  RebuildTree();
  m_pDoc->SetChanged(1);
}

void CFiltersDlg::OnModify() {
  CCriteria* criteria = SelectedCriteria();
  if (!criteria) return;
  CString op = criteria->m_strOperator;
  CString value = criteria->m_strValue;
  if (!EditCriteria(*criteria->m_pField, op, value)) return;
  criteria->m_strOperator = op;
  criteria->m_strValue = value;
  RebuildTree();
  m_pDoc->SetChanged(1);
}

void CFiltersDlg::OnDelete() {
  CCriteria* criteria = SelectedCriteria();
  if (!criteria) return;
  if (AfxMessageBox(u"Are you sure you want to delete this filter ?", MB_YESNO) != IDYES) return;
  criteria->m_pField->m_pTable->m_bPreviewChanged = true;
  m_pDoc->SetChanged(1);
  m_pCriterias->RemoveAt(m_pCriterias->IndexOf(criteria));
  m_pCriterias->RenumberGroups();
  RebuildTree();
}

void CFiltersDlg::MoveSelected(int step, const CString& question) {
  CCriteria* criteria = SelectedCriteria();
  if (!criteria) return;
  if (AfxMessageBox(question, MB_YESNO) != IDYES) return;
  const std::vector<int> before = Groups(*m_pCriterias);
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
