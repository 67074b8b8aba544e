/*
 * Splits a joined list of month names into twelve fields and joins them again. GetJoined writes
 * eleven separators even around empty names, so its list keeps each name at its month's position.
 */
#include "designer/transform/MonthNamesDlg.h"

#include <algorithm>
#include <vector>

namespace {

// Every piece between ";", empty ones included.
std::vector<CString> SplitAtSemicolons(const CString& text) {
  std::vector<CString> pieces;
  int start = 0;
  for (int pos = text.Find(u';'); pos >= 0; pos = text.Find(u';', start)) {
    pieces.push_back(text.Mid(start, pos - start));
    start = pos + 1;
  }
  // The rest after the last semicolon is a piece too, so an empty text gives one empty piece.
  pieces.push_back(text.Mid(start));
  return pieces;
}

}  // namespace

void CMonthNamesDlg::LoadFromJoined(const CString& joined) {
  const std::vector<CString> pieces = SplitAtSemicolons(joined);
  if (pieces.size() == m_names.size()) std::copy(pieces.begin(), pieces.end(), m_names.begin());
}

CString CMonthNamesDlg::GetJoined() const {
  CString joined;
  for (std::size_t month_idx = 0; month_idx < m_names.size(); ++month_idx) {
    if (month_idx > 0) joined += u";";
    joined += m_names[month_idx];
  }
  return joined;
}
