/*
 * Edits a calculated member's name, formula and number format in the dialog's own fields. The
 * caller sets m_pDoc, calls LoadFromMeasure for an existing member before showing the dialog and
 * StoreToMeasure after OK. The menu's command ids carry a position, which CommandText turns back
 * into text for the formula.
 */
#include "designer/shell/CalculatedMemberDlg.h"

#include <array>
#include <utility>

#include "designer/shell/DialogChecks.h"

namespace {

// The row number is the command's offset from 34000: 34004 is Square. At most ten rows fit before
// the measures start at 34010.
constexpr std::array<std::pair<const char16_t*, const char16_t*>, 6> kOperators{{
    {u"+", u" + "},
    {u"-", u" - "},
    {u"/", u" / "},
    {u"*", u" * "},
    {u"Square", u" ^ 2 "},
    {u"Square root", u" ^ 0.5 "},
}};

// The menu and CommandText both number measures by this list, so its order must not change while
// the menu is open.
std::vector<const CMeasure*> StoredMeasures(const CTarnwickDoc& doc) {
  std::vector<const CMeasure*> measures;
  for (const auto& measure : doc.m_arrMeasures) {
    if (measure->m_nKind == kMeasureStored) measures.push_back(measure.get());
  }
  return measures;
}

}  // namespace

CCalculatedMemberDlg::CCalculatedMemberDlg(CMeasure* measure) : CDialogLogic(IDD), m_pMeasure(measure) {
  m_strCaption = u"Calculated member";
}

void CCalculatedMemberDlg::LoadFromMeasure() {
  m_name = m_pMeasure->m_strName;
  m_formula = m_pMeasure->GetExpression(nullptr);
  ReadNumberFormat(m_pMeasure->m_strFormat, m_digits, m_thousandsSeparator);
}

void CCalculatedMemberDlg::StoreToMeasure() {
  m_pDoc->SetChanged(1);
  m_pMeasure->m_strName = m_name;
  m_pMeasure->SetExpression(kCalculatedMemberKey, m_formula);
  StoreNumberFormat(m_pMeasure->m_strFormat, m_digits, m_thousandsSeparator);
}

CPopupMenu CCalculatedMemberDlg::BuildArrowMenu() const {
  CPopupMenu menu;
  UINT id = kFirstOperator;
  for (const auto& [item, text] : kOperators) menu.push_back(MenuCommand(id++, item));
  menu.push_back(MenuSeparator());
  id = kFirstMeasure;
  for (const CMeasure* measure : StoredMeasures(*m_pDoc)) menu.push_back(MenuCommand(id++, measure->GetCaption()));
  return menu;
}

CString CCalculatedMemberDlg::CommandText(UINT id) const {
  // The id must be at least kFirstOperator, which OnCommand ensures; a smaller one would wrap
  // round in the subtraction.
  if (id < kFirstOperator + kOperators.size()) return kOperators[id - kFirstOperator].second;
  if (id < kFirstMeasure) return {};
  const auto measures = StoredMeasures(*m_pDoc);
  // 34012 gives 2, the third stored measure.
  const std::size_t number = id - kFirstMeasure;
  return number < measures.size() ? u"[" + measures[number]->GetCaption() + u"]" : CString();
}

bool CCalculatedMemberDlg::OnCommand(UINT id) {
  if (id < kFirstOperator || id > kLastCommand) return false;
  m_pEdit->ReplaceSel(CommandText(id));
  m_formula = m_pEdit->GetText();
  return true;
}

bool CCalculatedMemberDlg::OnOK() {
  CNameRules rules;
  rules.isDuplicate = [this](const CString& name) {
    for (const auto& measure : m_pDoc->m_arrMeasures) {
      // The member itself is skipped so it can keep its name; for a new member m_pMeasure is null
      // and every measure counts.
      if (measure.get() != m_pMeasure && measure->m_strName.CompareNoCase(name) == 0) return true;
    }
    return false;
  };
  rules.duplicateMessage = u"This name already exists.";
  rules.forbiddenHeader = u"Calculated members name can not contain any of the following characters:\n";
  return CheckName(m_name, rules);
}
