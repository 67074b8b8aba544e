/*
 * Edits the operator and the two bounds of a date criterion. Each bound is held twice, as the code
 * that is stored (m_from, m_to) and as the text that is displayed, and EditBound changes the two
 * together. The constructors load the bounds, OnInitDialog settles the operator, and
 * StoreToCriteria writes back after OK. The operator decides which bounds can be edited, but both
 * are stored in every case.
 */
#include "designer/shell/FilterDateDlg.h"

#include <algorithm>

#include "designer/model/Field.h"
#include "designer/model/MoveableDate.h"
#include "designer/shell/DialogChecks.h"
#include "designer/shell/FixedMoveableDateDlg.h"

CFilterDateDlg::CFilterDateDlg(const CString& value) : CDialogLogic(IDD) {
  m_strCaption = u"Filter Criteria - Date Field";
  m_from = m_to = FormatDateYmd(COleDateTime::GetCurrentTime());
  // 17 characters are two 8-character codes and a dash: "20240101-20240131" gives "20240101" from
  // Left(8) and "20240131" from Mid(9), which skips the dash at index 8.
  if (value.GetLength() == 17) {
    m_from = value.Left(8);
    m_to = value.Mid(9);
  }
  m_fromText = FormatMoveableDate(m_from, true);
  m_toText = FormatMoveableDate(m_to, true);
}

CFilterDateDlg::CFilterDateDlg(const CCriteria& criteria) : CFilterDateDlg(criteria.m_strValue) {
  m_fieldText = FieldReferenceText(*criteria.m_pField);
  m_operator = criteria.m_strOperator;
}

void CFilterDateDlg::StoreToCriteria(CCriteria& criteria) const {
  criteria.m_strOperator = m_operator;
  criteria.m_strValue = m_from + u"-" + m_to;
}

const std::vector<CString>& CFilterDateDlg::GetOperators() {
  static const std::vector<CString> operators{u"interval", u"from", u"up to", u"is null", u"is not null"};
  return operators;
}

bool CFilterDateDlg::OnInitDialog() {
  // A new criterion has no operator and gets the first one, "interval". A stored operator that
  // matches no item becomes empty, which disables both bounds.
  const int selected = m_operator.IsEmpty() ? 0 : FindItemBeginningWith(GetOperators(), m_operator);
  m_operator = selected >= 0 ? GetOperators()[static_cast<std::size_t>(selected)] : CString();
  UpdateEnabling();
  return true;
}

void CFilterDateDlg::UpdateEnabling() {
  const auto& operators = GetOperators();
  const auto found = std::find(operators.begin(), operators.end(), m_operator);
  const int index = found == operators.end() ? -1 : static_cast<int>(found - operators.begin());
  // The tests rest on the order in GetOperators: 0 "interval" uses both bounds, 1 "from" the
  // lower, 2 "up to" the upper, and the null tests use neither.
  const bool lower = index == 0 || index == 1;
  const bool upper = index == 0 || index == 2;
  for (const int id : {IDC_FROM_LABEL, IDC_FROM, IDC_FROM_BUTTON}) EnableControl(id, lower);
  for (const int id : {IDC_TO_LABEL, IDC_TO, IDC_TO_BUTTON}) EnableControl(id, upper);
}

bool CFilterDateDlg::EditBound(CString& code, CString& text) {
  CFixedMoveableDateDlg dialog(code);
  if (RunModal(dialog) != IDOK) return false;
  code = dialog.m_code;
  text = FormatMoveableDate(code, true);
  return true;
}

void CFilterDateDlg::OnLowerBound() { EditBound(m_from, m_fromText); }

void CFilterDateDlg::OnUpperBound() { EditBound(m_to, m_toText); }
