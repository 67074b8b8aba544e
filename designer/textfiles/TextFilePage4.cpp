/*
 * Cuts the preview lines at the fixed-width breaks and lets the user describe each resulting
 * column. Names, types and formats live in the sheet's parallel arrays, so they outlast the grid,
 * which Fill rebuilds at every activation. Edits go to the column last chosen in the grid.
 */
#include "designer/textfiles/TextFilePage4.h"

#include "designer/textfiles/TextFileSheet.h"
#include "platform/core/exceptions.h"

void CTextFilePage4::Fill() {
  m_list.DeleteAll();
  // The fixed-width header flag has its own field because the delimited page overwrites m_bHeader
  // at each refresh.
  m_sheet.m_bHeader = m_sheet.m_bFixedHeader;
  const auto& breaks = m_sheet.m_pageFixed.m_breaks;
  // Breaks at 5 and 12 make three columns, starting at characters 0, 5 and 12; the last one runs
  // to the end of the line.
  const int columns = breaks.GetCount() + 1;
  for (int column = 0; column < columns; ++column) {
    // Default names are added only for columns beyond the known ones, so names typed earlier
    // survive a return to the breaks page.
    if (column >= m_sheet.m_names.GetSize()) {
      CString name;
      name.Format(u"Field%d", column + 1);
      m_sheet.AppendColumn(name);
    }
    m_list.InsertColumn(m_sheet.m_names[column]);
  }
  m_sheet.m_nColumnCount = columns;
  try {
    m_sheet.ReadPreview([&](int file_line, const CString& line) {
      if (line.IsEmpty() || (file_line == 0 && m_sheet.m_bHeader)) return;
      auto& row = m_list.AppendRow();
      int start = 0;
      for (int column = 0; column < columns; ++column) {
        const int end = column < breaks.GetCount() ? breaks[column] : line.GetLength();
        // A line that ends before a column starts leaves that cell as AppendRow made it.
        if (start < line.GetLength() && end > start) row[column] = line.Mid(start, end - start);
        start = end;
      }
    });
  } catch (const CUserException&) {
    // The user was told which file could not be opened; the grid keeps what it read.
  }
  SelectColumn(0);
}

void CTextFilePage4::SelectColumn(int column) {
  m_list.m_nSelColumn = column;
  OnColumnChosen(column);
}

void CTextFilePage4::OnColumnChosen(int column) {
  m_strName = m_list.GetColumnText(column);
  if (column < 0 || column >= m_sheet.m_types.GetSize()) return;
  m_nType = m_sheet.m_types[column];
  m_strFormat = m_sheet.m_formats[column];
}

void CTextFilePage4::OnTypeChanged(int type_index) {
  m_nType = type_index;
  const int column = m_list.m_nSelColumn;
  if (column >= 0 && column < m_sheet.m_types.GetSize()) m_sheet.m_types[column] = type_index;
}

void CTextFilePage4::OnFormatChanged(const CString& format) {
  m_strFormat = format;
  const int column = m_list.m_nSelColumn;
  if (column >= 0 && column < m_sheet.m_formats.GetSize()) m_sheet.m_formats[column] = format;
}

void CTextFilePage4::OnNameChanged(const CString& text) {
  m_strName = text;
  m_list.SetSelectedColumnText(text);
  const int column = m_list.m_nSelColumn;
  if (column >= 0 && column < m_sheet.m_names.GetSize()) m_sheet.m_names[column] = text;
}
