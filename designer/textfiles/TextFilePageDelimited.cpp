/*
 * Splits the preview lines at the chosen delimiter and shows them under editable column names. A
 * change of delimiter, header or qualifier is stored in the page and followed by Refresh, which
 * passes the settings to the sheet before it reads, builds the columns from the first line and
 * then adds the rows. The names are kept in the sheet, so they outlast the grid.
 */
#include "designer/textfiles/TextFilePageDelimited.h"

#include <algorithm>

#include "designer/textfiles/TextFileSheet.h"
#include "designer/textfiles/TextLineSplit.h"
#include "platform/core/exceptions.h"
#include "platform/core/ui_services.h"

char16_t FindInvalidNameCharacter(const CString& name) {
  for (char16_t ch : name.Str()) {
    // The ranges leave out the blank (32) but include the underscore (95), so "order id" passes
    // and "order_id" returns '_'.
    if ((ch >= 33 && ch <= 47) || (ch >= 58 && ch <= 64) || (ch >= 91 && ch <= 96) || (ch >= 123 && ch <= 126)) {
      return ch;
    }
  }
  return 0;
}

void CTextFilePageDelimited::OnInitDialog() {
  m_strOther.Empty();
  switch (m_sheet.m_chDelimiter) {
    case u'\t': m_nDelimiterOption = kTab; break;
    case u' ': m_nDelimiterOption = kSpace; break;
    case u';':
    // An unset delimiter is shown as a semicolon, the same value that CurrentDelimiter falls back
    // to.
    case 0: m_nDelimiterOption = kSemicolon; break;
    case u',': m_nDelimiterOption = kComma; break;
    default:
      m_nDelimiterOption = kOther;
      m_strOther = CString(m_sheet.m_chDelimiter);
  }
  m_bHeaderChecked = m_sheet.m_bHeader != 0;
}

void CTextFilePageDelimited::OnDelimiterOption(DelimiterOption option) {
  m_nDelimiterOption = option;
  Refresh(false);
}

void CTextFilePageDelimited::OnOtherChanged(const CString& text) {
  m_strOther = text.Left(1);
  Refresh(false);
}

void CTextFilePageDelimited::OnHeaderClicked(bool checked) {
  m_bHeaderChecked = checked;
  // Ticking the box replaces all names with those in the header line; clearing it keeps the
  // present names.
  Refresh(checked);
}

void CTextFilePageDelimited::OnQualifierTyped(const CString& text) {
  m_strQualifier = text;
  Refresh(false);
}

void CTextFilePageDelimited::OnQualifierChosen(const CString& entry) {
  m_strQualifier = entry == u"{none}" ? CString() : entry;
  Refresh(false);
}

void CTextFilePageDelimited::OnColumnChosen(int column) {
  m_strName = RemoveQualifier(m_list.GetColumnText(column), m_strQualifier);
}

void CTextFilePageDelimited::OnNameChanged(const CString& text) {
  m_strName = text;
  m_list.SetSelectedColumnText(text);
  const int column = m_list.m_nSelColumn;
  // Storing the name in the sheet as well lets it survive the next Refresh, which empties the
  // grid.
  if (column >= 0 && column < m_sheet.m_names.GetSize()) m_sheet.m_names[column] = text;
}

void CTextFilePageDelimited::SelectColumn(int column) {
  m_list.m_nSelColumn = column;
  OnColumnChosen(column);
}

bool CTextFilePageDelimited::OnWizardFinish() {
  for (int column = 0; column < m_list.GetColumnCount(); ++column) {
    const char16_t bad = FindInvalidNameCharacter(m_list.GetColumnText(column));
    if (!bad) continue;
    SelectColumn(column);
    AfxMessageBox(u"This Field Name contains an invalid character : '" + CString(bad) + u"'", MB_OK);
    return false;
  }
  return true;
}

char16_t CTextFilePageDelimited::CurrentDelimiter() const {
  switch (m_nDelimiterOption) {
    // While the box for another character is empty, the preview is split at semicolons.
    case kOther: return m_strOther.GetLength() == 1 ? m_strOther[0] : u';';
    case kTab: return u'\t';
    case kSpace: return u' ';
    case kComma: return u',';
    default: return u';';
  }
}

// Makes one grid column for each piece of the first line and returns their number. Without a
// header the names are Field1, Field2 and so on.
int CTextFilePageDelimited::BuildColumns(const CString& first_line, char16_t delimiter, bool rename) {
  CString line = first_line;
  line.Trim();
  std::vector<CString> pieces = SplitDelimitedLine(line, delimiter, m_strQualifier);
  // "a;b;" and "a;b" both make two columns.
  if (pieces.size() > 1 && pieces.back().IsEmpty()) pieces.pop_back();
  for (int column = 0; column < static_cast<int>(pieces.size()); ++column) {
    CString name;
    if (m_bHeaderChecked) {
      name = RemoveQualifier(pieces[column], m_strQualifier);
    } else {
      name.Format(u"Field%d", column + 1);
    }
    // A column new to the sheet goes through AppendColumn, which extends names, types and formats
    // together. A known column keeps its name unless rename is set.
    if (column >= m_sheet.m_names.GetSize()) {
      m_sheet.AppendColumn(name);
    } else if (rename) {
      m_sheet.m_names[column] = name;
    }
    m_list.InsertColumn(m_sheet.m_names[column]);
  }
  return static_cast<int>(pieces.size());
}

void CTextFilePageDelimited::Refresh(bool rename) {
  CWaitCursor wait;
  m_list.DeleteAll();
  m_sheet.m_bHeader = m_bHeaderChecked ? 1 : 0;
  const char16_t delimiter = CurrentDelimiter();
  m_sheet.m_chDelimiter = delimiter;
  // The -1 stays if no line can be read, and FillTable then leaves the known names uncut.
  m_sheet.m_nColumnCount = -1;
  int columns = -1;
  try {
    m_sheet.ReadPreview([&](int file_line, const CString& line) {
      // The first line of the first file read settles the columns for all files. With three
      // columns, a later line of five pieces loses two and a line of two leaves the third cell
      // unfilled.
      if (columns < 0) {
        columns = BuildColumns(line, delimiter, rename);
        m_sheet.m_nColumnCount = columns;
      }
      // The test follows BuildColumns because a header line must name the columns before it is
      // left out of the rows. Line numbers restart with each file, so every file's first line is
      // skipped.
      if (file_line == 0 && m_bHeaderChecked) return;
      auto& row = m_list.AppendRow();
      const auto pieces = SplitDelimitedLine(line, delimiter, m_strQualifier);
      for (int column = 0; column < std::min<int>(columns, static_cast<int>(pieces.size())); ++column) {
        row[column] = RemoveQualifier(pieces[column], m_strQualifier);
      }
    });
  } catch (const CUserException&) {
    // The user was told which file could not be opened; the grid keeps what it read.
  }
  if (m_list.GetColumnCount() > 0) {
    SelectColumn(0);
  } else {
    m_strName.Empty();
  }
}
