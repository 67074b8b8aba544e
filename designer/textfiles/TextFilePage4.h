#pragma once
// The fixed-width fields page: a name, a type and, for dates, a format for each column that
// the breaks make.
#include "designer/textfiles/TextListData.h"

class CTextFileSheet;

class CTextFilePage4 {
 public:
  static constexpr const char16_t* kTypes[] = {u"DateTime", u"Double", u"Long", u"Text"};
  static constexpr const char16_t* kFormats[] = {u"MM-DD-YY", u"MMM-DD-YY", u"DD-MMM-YY", u"YYYY-MM-DD",
                                                 u"YYYY-MMM-DD"};

  explicit CTextFilePage4(CTextFileSheet& sheet) : m_sheet(sheet) {}

  void OnSetActive() { Fill(); }
  void Fill();
  void SelectColumn(int column);
  void OnColumnChosen(int column);
  void OnTypeChanged(int type_index);
  void OnFormatChanged(const CString& format);
  void OnNameChanged(const CString& text);
  // The format box serves dates only.
  bool IsFormatEnabled() const { return m_nType == 0; }

  int m_nType = -1;
  CString m_strFormat;
  CString m_strName;
  CTextListData m_list;

 private:
  CTextFileSheet& m_sheet;
};
