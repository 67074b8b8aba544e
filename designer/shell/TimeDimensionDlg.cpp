/*
 * Offers a fixed table of date parts and, on OK, turns the chosen position into the keyword that
 * the caller reads.
 */
#include "designer/shell/TimeDimensionDlg.h"

// The order matters: m_datePart is a position in this table, not a radio button's id.
const std::array<CTimeDimensionDlg::DatePart, 13>& CTimeDimensionDlg::GetDateParts() {
  static const std::array<DatePart, 13> parts{{
      {1181, u"Year", u"year"},
      {1189, u"Year + Quarter", u"yearquarter"},
      {1182, u"Quarter", u"quarter"},
      {1190, u"Year + Month", u"yearmonth"},
      {1070, u"Month", u"month"},
      {1073, u"Day", u"day"},
      {1185, u"Hour", u"hour"},
      {1186, u"Minute", u"minute"},
      {1191, u"Week of year", u"weekofyear"},
      {1074, u"Weekday", u"weekday"},
      {1194, u"Year to date", u"ytd"},
      {1072, u"Month to date", u"mtd"},
      {1197, u"Mobile annual totals", u"mat"},
  }};
  return parts;
}

CTimeDimensionDlg::CTimeDimensionDlg(bool for_dimension)
    : CDialogLogic(IDD),
      m_prompt(for_dimension ? u"Select the date part for this dimension:" : u"Select the date part for this level:") {
  m_strCaption = u"Time dimension";
}

bool CTimeDimensionDlg::OnOK() {
  // Position 1 gives "yearquarter"; -1 or 13 gives an empty keyword, and the dialog still closes
  // with OK.
  const bool known = m_datePart >= 0 && m_datePart < static_cast<int>(GetDateParts().size());
  m_datePartCode = known ? GetDateParts()[static_cast<std::size_t>(m_datePart)].keyword : u"";
  return true;
}
