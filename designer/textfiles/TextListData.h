#pragma once
// What a wizard grid shows: column titles, rows of cells and the one chosen column. The grid
// window reads it; the pages fill it.
#include <vector>

#include "platform/core/cstring.h"

class CTextListData {
 public:
  void DeleteAll();
  void InsertColumn(const CString& title) { m_titles.push_back(title); }
  // Appends a row of as many empty cells as there are columns.
  std::vector<CString>& AppendRow();

  int GetColumnCount() const { return static_cast<int>(m_titles.size()); }
  int GetRowCount() const { return static_cast<int>(m_rows.size()); }
  CString GetColumnText(int column) const;
  // Empty for a row or column out of range.
  CString GetCellText(int row, int column) const;
  void SetSelectedColumnText(const CString& text);
  CString GetSelectedColumnText() const;

  std::vector<CString> m_titles;
  std::vector<std::vector<CString>> m_rows;
  int m_nSelColumn = -1;
};
