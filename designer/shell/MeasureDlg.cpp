/*
 * Edits a stored measure through copies of its fields. The caller sets m_pDoc, calls
 * LoadFromMeasure before the dialog runs and StoreToMeasure after OK; OnOK itself only validates
 * the members. The expression belongs to the document's current query, so that query must not
 * change between loading and storing. Field and "Advanced..." commands go through
 * RunExpressionCommand, which updates value and value type together.
 */
#include "designer/shell/MeasureDlg.h"

#include "designer/shell/CubeObjectBuilders.h"
#include "designer/shell/DialogChecks.h"
#include "designer/shell/FieldMenu.h"
#include "designer/shell/LevelPropertyDlg.h"
#include "designer/shell/SortedItems.h"
#include "platform/core/ui_services.h"

CMeasureDlg::CMeasureDlg(CMeasure* measure) : CDialogLogic(IDD), m_pMeasure(measure) { m_strCaption = u"Measure"; }

const std::vector<CString>& CMeasureDlg::GetAggregates() {
  // Built and sorted once, on first use. The order differs from kAggregatesByCode, so an index
  // into this list is not an aggregate code.
  static const std::vector<CString> aggregates = [] {
    std::vector<CString> names(kAggregatesByCode.begin(), kAggregatesByCode.end());
    SortTexts(names);  // the combo is sorted
    return names;
  }();
  return aggregates;
}

void CMeasureDlg::LoadFromMeasure() {
  m_name = m_pMeasure->m_strName;
  m_value = m_pMeasure->GetExpression(m_pDoc->GetCurrentQuery());
  m_aggregate = m_pMeasure->m_strAggregate;
  m_valueType = m_pMeasure->GetValueTypeName(false);
  m_hidden = m_pMeasure->m_nHidden;
  m_showAggregateInName = m_pMeasure->m_nShowAggregate;
  ReadNumberFormat(m_pMeasure->m_strFormat, m_digits, m_thousandsSeparator);
}

void CMeasureDlg::StoreToMeasure() {
  m_pDoc->SetChanged(1);
  m_pMeasure->m_strName = m_name;
  const CQuery* query = m_pDoc->GetCurrentQuery();
  // Without a current query the expression is stored under an empty key.
  m_pMeasure->SetExpression(query ? query->GetIdentifier() : CString(), m_value);
  m_pMeasure->m_strAggregate = m_aggregate;
  m_pMeasure->SetValueTypeName(m_valueType);
  m_pMeasure->m_nHidden = m_hidden;
  m_pMeasure->m_nShowAggregate = m_showAggregateInName;
  StoreNumberFormat(m_pMeasure->m_strFormat, m_digits, m_thousandsSeparator);
}

bool CMeasureDlg::OnInitDialog() {
  const int selected = FindItemBeginningWith(GetAggregates(), m_aggregate);
  // Replaces the stored text with the full list item, which OnOK compares exactly; an aggregate
  // that matches no item becomes empty.
  m_aggregate = selected >= 0 ? GetAggregates()[selected] : CString();
  return true;
}

CPopupMenu CMeasureDlg::BuildArrowMenu() const { return BuildExpressionButtonMenu(*m_pDoc); }

bool CMeasureDlg::OnCommand(UINT id) { return RunExpressionCommand(*m_pDoc, id, m_value, m_valueType); }

bool CMeasureDlg::OnOK() {
  CNameRules rules;
  rules.isDuplicate = [this](const CString& name) {
    for (const auto& measure : m_pDoc->m_arrMeasures) {
      // The edited measure is in the list too, and without this skip an unchanged name would clash
      // with itself.
      if (measure.get() == m_pMeasure) continue;
      // A name may be used again with another aggregate. "Sales" and "sales" clash only when both
      // have the same one, since case is ignored for the name but not for the aggregate.
      if (measure->m_strName.CompareNoCase(name) == 0 && measure->m_strAggregate == m_aggregate) return true;
    }
    return false;
  };
  rules.duplicateMessage = u"This name already exists.";
  rules.forbiddenHeader = u"Measure name can not contain any of the following characters:\n";
  if (!CheckName(m_name, rules)) return false;
  if (!CheckValueExpression(*m_pDoc, m_value, *m_pEdit, u"Value should not be empty.", u"Value (Column [[col]])\n")) {
    return false;
  }
  // Count works on values of any type, so it is the one aggregate accepted when the value type is
  // not "Numeric". An empty aggregate is refused as well in that case.
  if (m_aggregate != u"Count" && m_valueType != u"Numeric") {
    AfxMessageBox(
        u"This value is not a numeric value. You can only select \"Count function\".\r\n\r\nIf you need another "
        u"function, you'll have to convert this field to a numeric field.");
    return false;
  }
  return true;
}
