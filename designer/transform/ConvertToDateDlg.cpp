/*
 * Edits the date format and the month names of a convert-to-date step. LoadFromStep copies both
 * strings in and StoreToStep copies them out, so changes stay in the dialog until the latter is
 * called. The kTokens table feeds both the menu and the command handler, so a row added there is
 * offered and inserted alike.
 */
#include "designer/transform/ConvertToDateDlg.h"

#include "designer/transform/MonthNamesDlg.h"
#include "designer/transform/TransformIds.h"
#include "platform/core/locale.h"

namespace {

// The menu shows text, but only token goes into the format.
struct DateToken {
  UINT id;
  const char16_t* token;
  const char16_t* text;
};

// Menu order.
constexpr DateToken kTokens[] = {
    {ID_DATE_TOKEN_YEAR, u"%Y", u"%Y (Year - example: 07, 2008)"},
    {ID_DATE_TOKEN_MONTH, u"%M", u"%M (Month - examples: 5, 07, 12)"},
    {ID_DATE_TOKEN_MONTH_NAME, u"%MN", u"%MN (Month name - see below)"},
    {ID_DATE_TOKEN_DAY, u"%D", u"%D (Day - examples: 1, 02, 31)"},
    {ID_DATE_TOKEN_HOUR, u"%H", u"%H (Hour - examples: 1, 02, 23)"},
    {ID_DATE_TOKEN_MINUTE, u"%N", u"%N (Minute - examples: 1, 02, 59)"},
    {ID_DATE_TOKEN_SECOND, u"%S", u"%S (Second - examples: 1, 02, 59)"},
};

}  // namespace

CConvertToDateDlg::CConvertToDateDlg() : CDialogLogic(IDD) {
  const auto& names = pelmaris::core::Locale::Current().month_names;
  // Semicolons stand only between names, as in "January;February".
  for (std::size_t month_idx = 0; month_idx < names.size(); ++month_idx) {
    if (month_idx > 0) m_strMonthNames += u";";
    m_strMonthNames += names[month_idx];
  }
}

void CConvertToDateDlg::LoadFromStep(const CTransformationGroupConvertToDate& step) {
  m_strFormat = step.m_strFormat;
  m_strMonthNames = step.m_strMonthNames;
}

void CConvertToDateDlg::StoreToStep(CTransformationGroupConvertToDate& step) const {
  step.m_strFormat = m_strFormat;
  step.m_strMonthNames = m_strMonthNames;
}

CPopupMenu CConvertToDateDlg::BuildTokenMenu() {
  CPopupMenu menu;
  for (const DateToken& token : kTokens) menu.push_back(MenuCommand(token.id, token.text));
  return menu;
}

bool CConvertToDateDlg::OnCommand(UINT id) {
  for (const DateToken& token : kTokens) {
    if (token.id != id) continue;
    FormatEdit().ReplaceSel(token.token);
    // The token replaces just the selection, so the whole text is read back.
    m_strFormat = FormatEdit().GetText();
    return true;
  }
  return false;
}

void CConvertToDateDlg::OnModifyMonthNames() {
  CMonthNamesDlg months;
  months.LoadFromJoined(m_strMonthNames);
  // Any other answer leaves the names as they were.
  if (RunModal(months) != IDOK) return;
  m_strMonthNames = months.GetJoined();
}
