#pragma once
// Real files in a temporary folder, a registry and data folder of the binary's own, and a
// designer document with one query.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/model/TarnwickDoc.h"
#include "designer/textfiles/TextFileSheet.h"
#include "platform/core/dialog_logic.h"
#include "platform/core/profile.h"
#include "platform/core/text_codec.h"
#include "platform/core/tests/isolated_home.h"
#include "platform/core/ui_services.h"
#include "platform/core/tests/message_texts.h"

inline const bool kTextFilesIsolated = pelmaris::core::testing::IsolateHome("/tmp/textfiles_test_XXXXXX", u"Tarnwick");

inline std::vector<CString> Messages() {
  return pelmaris::testing::MessageTexts(pelmaris::core::GetHeadlessUiServices());
}

inline void ClearMessages() { pelmaris::core::GetHeadlessUiServices().ClearMessages(); }

// The text's UTF-8 bytes.
inline std::string Utf8(const CString& text) { return text.ToUtf8(); }

// A sheet for a new table on the given files, its first page initialised.
struct NewSheet {
  explicit NewSheet(std::initializer_list<CString> files) : sheet(true) {
    for (const CString& file : files) sheet.AddFile(file);
    sheet.m_pageFirst.m_strTableName = u"table";  // the link command names it; no name is refused
    sheet.OnInitDialog();
  }
  // Goes on to the delimited page.
  CTextFilePageDelimited& Delimited() {
    sheet.SetActivePage(sheet.m_pageFirst.OnWizardNext());
    return sheet.m_pageDelimited;
  }
  CTextFileSheet sheet;
};

inline std::vector<CString> Titles(const CTextListData& list) { return list.m_titles; }

// The encodings the wizard tells apart, with the name it shows for each; far_east: the encoding
// holds Japanese text.
struct EncodingRow {
  pelmaris::core::TextEncoding encoding;
  const char16_t* shown;
  bool far_east;
};
inline constexpr EncodingRow kEncodingRows[] = {{pelmaris::core::TextEncoding::Ansi, u"ANSI", false},
                                                {pelmaris::core::TextEncoding::Utf8, u"UTF-8", true},
                                                {pelmaris::core::TextEncoding::Utf16Le, u"Unicode", true},
                                                {pelmaris::core::TextEncoding::Utf16Be, u"Unicode big endian", true}};

// The bytes of a text file of that encoding: its byte-order mark (none for ANSI), then the text.
inline std::string EncodedFile(const std::u16string& text, pelmaris::core::TextEncoding encoding) {
  return pelmaris::core::ByteOrderMarkBytes(encoding) + pelmaris::core::EncodeText(text, encoding);
}
