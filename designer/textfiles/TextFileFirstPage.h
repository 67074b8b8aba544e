#pragma once
// The wizard's first page: the table name, the encoding of the files, the format, and a
// preview of the lines as they are read.
#include <vector>

#include "platform/core/collections.h"
#include "platform/core/window_types.h"

class CTextFileSheet;

class CTextFileFirstPage {
 public:
  // Encodings in the order the combo box lists them.
  static constexpr const char16_t* kEncodings[] = {u"ANSI", u"Unicode", u"Unicode big endian", u"UTF-8"};

  explicit CTextFileFirstPage(CTextFileSheet& sheet) : m_sheet(sheet) {}

  // Chooses the encoding (the edited table's own, else the files' byte-order mark) and reads
  // the preview, guessing the delimiter for a new table.
  void OnInitDialog();
  // After the window put the new entry into m_strEncodingText.
  void OnEncodingChanged() { Preview(false); }
  void Preview(bool detect);
  // The next page: the fixed-width editor or the delimited page; kStay (after the message)
  // while the table has no name.
  UINT OnWizardNext();
  static constexpr UINT kStay = static_cast<UINT>(-1);

  CString m_strTableName;
  CString m_strEncodingText;
  int m_nFormatOption = 0;  // 0 delimited, 1 fixed width
  CMapStringToString m_mapCharsets;
  bool m_bFixedWidthEnabled = false;
  std::vector<CString> m_rows;  // the preview, one row per line read

 private:
  CTextFileSheet& m_sheet;
};
