#pragma once
// The text import wizard: files, encoding, format, delimiter, qualifier, header line and the
// fields of a text table, with live previews; FillTable writes the result into the table.
#include <functional>

#include "designer/sources/TextFileSearch.h"
#include "designer/textfiles/TextFileFirstPage.h"
#include "designer/textfiles/TextFilePage3.h"
#include "designer/textfiles/TextFilePage4.h"
#include "designer/textfiles/TextFilePageDelimited.h"
#include "designer/textfiles/TextFilesIds.h"
#include "platform/core/dialog_logic.h"

class CQuery;
class CTable;
class CTarnwickDoc;

class CTextFileSheet : public CDialogLogic, public CTextFileSearch {
 public:
  // Previews read at most this many lines of each of at most this many files.
  static constexpr int kPreviewFiles = 10;
  static constexpr int kPreviewLines = 10;
  // A larger file is previewed through a copy of its start.
  static constexpr long long kLargeFile = 5'000'000;
  static constexpr long long kPreviewCopyBytes = 1'048'576;

  explicit CTextFileSheet(bool new_table);
  ~CTextFileSheet() override;

  bool OnInitDialog() override;
  // Finish: the delimited page checks its names first.
  bool OnOK() override;
  // Makes page_id the page shown: its first showing initialises it, every showing refreshes it.
  void SetActivePage(UINT page_id);
  UINT GetActivePage() const { return m_nActivePage; }

  // "Unicode", "Unicode big endian" or "UTF-8" from the first file's byte-order mark, else "ANSI".
  CString GuessEncoding();
  // The file found last, or its copy when it is large. Tells the user and throws
  // CUserException when it cannot be opened.
  CString GetPreviewPath();
  // Calls sink for each line read, in order: file_line is the line's number in its file.
  // An error of the stream is shown and ends the reading; a file that cannot be opened
  // throws (GetPreviewPath).
  void ReadPreview(const std::function<void(int file_line, const CString& line)>& sink);

  // Appends a column named name: type Text, no format.
  void AppendColumn(const CString& name);
  // The wizard's start for an existing table of source kind 4.
  void LoadFromTable(const CTable& table);
  void FillTable(CTable* table, CQuery* query);
  static int TypeIndexOf(int data_type);
  static int TypeOfIndex(int type_index);
  // The encoding as shown for a table's character set; empty when the name is unknown.
  static CString EncodingOfTableCharset(const CString& charset);
  // The text driver's name for an encoding as shown; "ANSI" for an unknown one.
  static CString TableCharsetOfEncoding(const CString& encoding);

  CTextFileFirstPage m_pageFirst;
  CTextFilePageDelimited m_pageDelimited;
  CTextFilePage3 m_pageFixed;
  CTextFilePage4 m_pageFields;
  CStringArray m_names;
  CStringArray m_formats;
  CArray<int, int> m_types;
  CString m_strCharset;
  CString m_strEncoding;
  CString m_strPreviewCopy;
  bool m_bNewTable;
  CString m_strTableCharset = u"ANSI";
  int m_nFormat = 1;
  char16_t m_chDelimiter = 0;
  int m_bHeader = 0;
  // The header flag of the fixed-width table being edited: the fields page keeps it, where a
  // flag left by the delimited page would be wrong.
  int m_bFixedHeader = 0;
  // Columns the last refresh of a grid made; FillTable keeps this many names (-1: none read).
  int m_nColumnCount = -1;

 private:
  void DeletePreviewCopy();
  // FindFirst, or the first entry itself when it names one file that is gone, so that
  // reading it tells the user.
  bool FindFirstForPreview();
  CString CurrentFile() const;

  UINT m_nActivePage = 0;
  bool m_bDelimitedInitialised = false;
  bool m_bPreviewOfMissingEntry = false;
};

// The wizard on an existing text table; after Finish the table is refilled, the document
// marked modified and its views updated. False after Cancel, with nothing changed.
bool EditTextTable(CTarnwickDoc& doc, CTable& table);
