#include "designer/textfiles/TextFileFirstPage.h"

#include "designer/textfiles/DelimiterStats.h"
#include "designer/textfiles/TextFileSheet.h"
#include "platform/core/exceptions.h"
#include "platform/core/ui_services.h"

namespace {

constexpr const char16_t* kPreviewCharsets[] = {u"x-ansi", u"Unicode", u"UTF-16BE", u"utf-8"};

}  // namespace

void CTextFileFirstPage::OnInitDialog() {
  m_mapCharsets.RemoveAll();
  for (int index = 0; index < 4; ++index) m_mapCharsets.SetAt(kEncodings[index], kPreviewCharsets[index]);
  // An edited table starts from its own character set; new tables and unknown names from
  // what the first file's byte-order mark says.
  m_strEncodingText = m_sheet.m_strEncoding.IsEmpty() ? m_sheet.GuessEncoding() : m_sheet.m_strEncoding;
  m_bFixedWidthEnabled = false;
  Preview(m_sheet.m_bNewTable);
}

void CTextFileFirstPage::Preview(bool detect) {
  std::vector<CDelimiterStats> candidates;
  if (detect) {
    m_sheet.m_chDelimiter = u';';
    candidates = MakeDelimiterCandidates();
  }
  m_sheet.m_strEncoding = m_strEncodingText;
  if (const CString* charset = m_mapCharsets.Find(m_strEncodingText)) m_sheet.m_strCharset = *charset;
  m_rows.clear();
  try {
    m_sheet.ReadPreview([&](int, const CString& line) {
      m_rows.push_back(line);
      if (line.IsEmpty()) return;
      for (auto& candidate : candidates) candidate.AddLine(line);
    });
  } catch (const CUserException&) {
    // The user was told which file could not be opened; the page keeps what it read.
  }
  if (detect) m_sheet.m_chDelimiter = ChooseDelimiter(candidates, u';');
}

UINT CTextFileFirstPage::OnWizardNext() {
  CString name = m_strTableName;
  if (name.Trim().IsEmpty()) {
    AfxMessageBox(u"Please enter a valid table name.", MB_OK);
    return kStay;
  }
  m_sheet.m_nFormat = m_nFormatOption == 1 ? 2 : 1;
  return m_nFormatOption == 1 ? IDD_TEXTFILE_FIXED : IDD_TEXTFILE_DELIMITED;
}
