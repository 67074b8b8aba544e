#pragma once
// The delimited page: field delimiter, text qualifier, header line and column names, with
// the grid rebuilt from the files after every change.
#include "designer/textfiles/TextListData.h"
#include "platform/core/collections.h"

class CTextFileSheet;

class CTextFilePageDelimited {
 public:
  // The radio buttons of the "Field delimiter" group, in order.
  enum DelimiterOption { kTab, kSemicolon, kComma, kSpace, kOther };

  explicit CTextFilePageDelimited(CTextFileSheet& sheet) : m_sheet(sheet) {}

  // Takes the delimiter and the header flag from the sheet.
  void OnInitDialog();
  void OnSetActive() { Refresh(false); }
  void OnDelimiterOption(DelimiterOption option);
  void OnOtherChanged(const CString& text);
  void OnHeaderClicked(bool checked);
  void OnQualifierTyped(const CString& text);
  // An entry of the combo's list; "{none}" means no qualifier.
  void OnQualifierChosen(const CString& entry);
  // The grid's column was chosen (message 1027): its name goes to the name edit.
  void OnColumnChosen(int column);
  void OnNameChanged(const CString& text);
  // False (after telling the user and choosing the column) while a name holds punctuation.
  bool OnWizardFinish();

  // Chooses the column and handles it at once, as a sent message is.
  void SelectColumn(int column);
  void Refresh(bool rename);
  char16_t CurrentDelimiter() const;
  bool IsOtherWritable() const { return m_nDelimiterOption == kOther; }

  DelimiterOption m_nDelimiterOption = kSemicolon;
  CString m_strOther;
  CString m_strQualifier;
  bool m_bHeaderChecked = false;
  CString m_strName;
  CTextListData m_list;

 private:
  int BuildColumns(const CString& first_line, char16_t delimiter, bool rename);

  CTextFileSheet& m_sheet;
};

// The first ASCII punctuation character of a field name, 0 when there is none. Blanks,
// letters, digits and characters beyond ASCII are allowed.
char16_t FindInvalidNameCharacter(const CString& name);
