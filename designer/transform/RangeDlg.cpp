/*
 * Edits one range as operator and bound texts. LoadFromRange must run before OnInitDialog, which
 * turns the inclusive flags into operators; OnOK checks the bounds and turns the operators back
 * into flags, and StoreToRange then reads those flags. An empty bound text stands for an open side
 * throughout.
 */
#include "designer/transform/RangeDlg.h"

#include <cmath>

#include "designer/model/Criteria.h"
#include "designer/model/Range.h"

std::optional<double> ParseBoundText(const CString& text) {
  // _wtof reports no error and gives 0 for unreadable text, so the form is checked before
  // converting.
  if (!IsFilterNumber(text)) return std::nullopt;
  CString number = text;
  number.Replace(u',', u'.');
  number.Trim();
  const double value = _wtof(number.GetString());
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

const std::vector<CString>& CRangeDlg::LowerOperators() {
  static const std::vector<CString> items{u">", u">="};
  return items;
}

const std::vector<CString>& CRangeDlg::UpperOperators() {
  static const std::vector<CString> items{u"<", u"<="};
  return items;
}

bool CRangeDlg::OnInitDialog() {
  m_strLowerOperator = m_nLowerInclusive == 1 ? u">=" : u">";
  m_strUpperOperator = m_nUpperInclusive == 1 ? u"<=" : u"<";
  return true;
}

bool CRangeDlg::OnOK() {
  for (const CString* bound : {&m_strLowerBound, &m_strUpperBound}) {
    // The optional is tested, not the number in it, so a bound of 0 passes.
    if (bound->IsEmpty() || ParseBoundText(*bound)) continue;
    AfxMessageBox(u"Enter a number.");
    return false;
  }
  m_nLowerInclusive = m_strLowerOperator == u">=" ? 1 : 0;
  m_nUpperInclusive = m_strUpperOperator == u"<=" ? 1 : 0;
  return true;
}

void CRangeDlg::LoadFromRange(const CRange& range) {
  m_nLowerInclusive = range.m_bLowerIncluded ? 1 : 0;
  m_nUpperInclusive = range.m_bUpperIncluded ? 1 : 0;
  m_strLowerBound = (range.m_nBoundsPresent & kRangeLowerBound) ? CRange::BoundNumberText(range.m_dLowerBound) : CString();
  m_strUpperBound = (range.m_nBoundsPresent & kRangeUpperBound) ? CRange::BoundNumberText(range.m_dUpperBound) : CString();
  m_strName = range.m_strLabel;
}

void CRangeDlg::StoreToRange(CRange& range) const {
  // Cleared first so that an emptied bound loses its bit: with "5" and an empty upper text only
  // kRangeLowerBound is set, and m_dUpperBound keeps its old value.
  range.m_nBoundsPresent = 0;
  range.m_bLowerIncluded = m_nLowerInclusive == 1;
  range.m_bUpperIncluded = m_nUpperInclusive == 1;
  if (const auto lower = m_strLowerBound.IsEmpty() ? std::nullopt : ParseBoundText(m_strLowerBound)) {
    range.m_nBoundsPresent |= kRangeLowerBound;
    range.m_dLowerBound = *lower;
  }
  if (const auto upper = m_strUpperBound.IsEmpty() ? std::nullopt : ParseBoundText(m_strUpperBound)) {
    range.m_nBoundsPresent |= kRangeUpperBound;
    range.m_dUpperBound = *upper;
  }
  range.m_strLabel = m_strName;
}
