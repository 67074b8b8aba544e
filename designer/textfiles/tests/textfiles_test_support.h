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
#include "platform/core/tests/isolated_home.h"
#include "platform/core/ui_services.h"

inline const bool kTextFilesIsolated = pelmaris::core::testing::IsolateHome("/tmp/textfiles_test_XXXXXX", u"Tarnwick");

inline std::vector<CString> Messages() {
  std::vector<CString> texts;
  for (const auto& message : pelmaris::core::GetHeadlessUiServices().GetMessages()) texts.push_back(message.text);
  return texts;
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
