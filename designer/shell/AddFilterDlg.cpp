/*
 * Edits the operator and value of one filter criterion. The operator decides the value kind, and
 * the kind decides which edit is shown, where a stored value is loaded and how OnOK builds
 * m_value. While the dialog is open the text lives in m_singleValue or m_listValue; m_value is
 * written on OK, and StoreToCriteria then copies it to the criterion. The distinct-value picker
 * fills both edits.
 */
#include "designer/shell/AddFilterDlg.h"

#include "designer/shell/DialogChecks.h"
#include "designer/shell/FieldValuesFetch.h"
#include "designer/shell/FilterDistinctValuesDlg.h"
#include "platform/core/split_array.h"
#include "platform/core/ui_services.h"

namespace {

// The lines of a list value, blank ones dropped (a final line break makes no empty value).
CStringArray ListLines(const CString& value) {
  CStringArray lines;
  for (const CString& line : CSplitArray(value)) {
    // Trim changes the string in place, so a copy is tested and the line keeps its own spaces.
    CString trimmed = line;
    if (!trimmed.Trim().IsEmpty()) lines.Add(line);
  }
  return lines;
}

CString JoinLines(const CStringArray& lines) {
  CString joined;
  for (int line_idx = 0; line_idx < lines.GetSize(); ++line_idx) {
    if (line_idx > 0) joined += u"\r\n";
    joined += lines[line_idx];
  }
  return joined;
}

}  // namespace

CAddFilterDlg::CAddFilterDlg(CField* field, CTarnwickDoc* doc) : CDialogLogic(IDD), m_pField(field), m_pDoc(doc) {
  m_strCaption = u"Filter Criteria";
}

CAddFilterDlg::CAddFilterDlg(const CCriteria& criteria, CTarnwickDoc* doc) : CAddFilterDlg(criteria.m_pField, doc) {
  m_fieldText = FieldReferenceText(*criteria.m_pField);
  m_operator = criteria.m_strOperator;
  m_value = criteria.m_strValue;
}

void CAddFilterDlg::StoreToCriteria(CCriteria& criteria) const {
  criteria.m_strOperator = m_operator;
  criteria.m_strValue = m_value;
}

// The texts double as keys: GetValueKind compares them literally and OnInitDialog looks up a
// stored operator among them, so a rewording also affects GetValueKind and criteria that are
// already stored.
const std::vector<CString>& CAddFilterDlg::GetOperators(int type_class) {
  static const std::vector<CString> text{u"equals",     u"does not equal",    u"is one of",
                                         u"is not one of", u"begins with",    u"does not begin with",
                                         u"ends with",  u"does not end with", u"contains",
                                         u"does not contain", u"is null",     u"is not null"};
  static const std::vector<CString> numeric{u"equals",       u"does not equal",
                                            u"is greater than", u"is greater than or equal to",
                                            u"is less than",  u"is less than or equal to",
                                            u"is one of",     u"is not one of",
                                            u"is null",       u"is not null"};
  static const std::vector<CString> none;
  if (type_class == kTypeClassText) return text;
  if (type_class == kTypeClassNumeric) return numeric;
  return none;
}

// An empty operator counts as needing no value, which is the state of a type class without
// operators.
CAddFilterDlg::ValueKind CAddFilterDlg::GetValueKind(const CString& op) {
  if (op.IsEmpty() || op == u"is null" || op == u"is not null") return kNoValue;
  if (op == u"is one of" || op == u"is not one of") return kListValue;
  return kSingleValue;
}

bool CAddFilterDlg::OnInitDialog() {
  const auto& operators = GetOperatorItems();
  // A new criterion gets the first operator; -1 stands for an empty list or a stored operator that
  // isn't found, and leaves m_operator empty.
  const int selected = m_operator.IsEmpty() ? (operators.empty() ? -1 : 0) : FindItemBeginningWith(operators, m_operator);
  m_operator = selected >= 0 ? operators[static_cast<std::size_t>(selected)] : CString();
  const ValueKind kind = GetValueKind(m_operator);
  if (kind == kSingleValue) m_singleValue = m_value;
  if (kind == kListValue) m_listValue = m_value;
  UpdateValueControls();
  return true;
}

void CAddFilterDlg::UpdateValueControls() {
  const ValueKind kind = GetValueKind(m_operator);
  ShowControl(IDC_LIST_VALUE, kind == kListValue);
  // The one-line edit also stays visible for operators without a value, where
  // IsSingleValueReadOnly holds.
  ShowControl(IDC_SINGLE_VALUE, kind != kListValue);
  EnableControl(IDC_VALUE_LABEL, kind != kNoValue);
  EnableControl(IDC_DISTINCT, kind != kNoValue);
}

void CAddFilterDlg::OnDistinctValues() {
  using End = FetchedFieldValues::End;
  const FetchedFieldValues values =
      FetchFieldValues(*m_pDoc, *m_pField, {.distinct = true, .apply_criteria = false, .wait_message = {}});
  if (values.end == End::kNotStarted) AfxMessageBox(u"An error has occured.");
  // The host's own line says what went wrong; a script that said nothing is still an error.
  if (values.end == End::kFailed) {
    AfxMessageBox(values.failure.IsEmpty() ? CString(u"An error has occured.") : values.failure, MB_ICONERROR);
  }
  // Both failures have been reported by now; an end other than these two is left without a
  // message.
  if (values.end != End::kValues) return;
  CFilterDistinctValuesDlg picker(GetValueKind(m_operator) == kListValue, values.file);
  if (RunModal(picker) != IDOK) return;
  // Both edits get the pick, so it survives a later switch between a single and a list operator.
  m_listValue = m_singleValue = picker.m_result;
}

bool CAddFilterDlg::CheckNumbers(const CStringArray& values) const {
  // Boolean fields skip the number check even when their class is numeric.
  if (m_pField->GetTypeClass() != kTypeClassNumeric || m_pField->m_nDataType == kAdBoolean) return true;
  for (const CString& value : values) {
    if (IsFilterNumber(value)) continue;
    AfxMessageBox(u"Enter a number.");
    return false;
  }
  return true;
}

bool CAddFilterDlg::OnOK() {
  const ValueKind kind = GetValueKind(m_operator);
  if (kind == kNoValue) {
    m_value.Empty();
    return true;
  }
  CStringArray values;
  if (kind == kSingleValue) values.Add(m_singleValue);
  if (kind == kListValue) values = ListLines(m_listValue);
  if (!CheckNumbers(values)) return false;
  // Reached after the number check, so a refused entry leaves m_value untouched. A list typed as
  // 1, a blank line, 2 and a final line break is stored as two lines, 1 and 2.
  m_value = kind == kSingleValue ? m_singleValue : JoinLines(values);
  return true;
}
