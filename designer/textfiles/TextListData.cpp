/*
 * Stores a grid's titles and cells as plain text, with reads that tolerate bad indexes. Columns go
 * in before rows, since a row takes its width when it is appended.
 */
#include "designer/textfiles/TextListData.h"

namespace {

// A title holds at most 255 characters, as a list control's header does.
constexpr int kMaxTitle = 255;

}  // namespace

void CTextListData::DeleteAll() {
  m_titles.clear();
  m_rows.clear();
  m_nSelColumn = -1;
}

// The reference lasts only until the next append, which may move the rows.
std::vector<CString>& CTextListData::AppendRow() { return m_rows.emplace_back(m_titles.size()); }

CString CTextListData::GetColumnText(int column) const {
  if (column < 0 || column >= GetColumnCount()) return {};
  return m_titles[column].Left(kMaxTitle);
}

CString CTextListData::GetCellText(int row, int column) const {
  if (row < 0 || row >= GetRowCount() || column < 0 || column >= static_cast<int>(m_rows[row].size())) return {};
  return m_rows[row][column];
}

void CTextListData::SetSelectedColumnText(const CString& text) {
  if (m_nSelColumn < 0 || m_nSelColumn >= GetColumnCount()) return;
  // Stored whole; the 255-character cut happens on reading.
  m_titles[m_nSelColumn] = text;
}

CString CTextListData::GetSelectedColumnText() const { return GetColumnText(m_nSelColumn); }
