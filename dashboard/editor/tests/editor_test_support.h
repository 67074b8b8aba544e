#pragma once
// An editor with fixed metrics (every code unit 8 pixels wide, a low surrogate 0, lines 16
// high, a client area of 10 lines and 43 columns) and a clipboard held in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dashboard/editor/EditorCore.h"
#include "dashboard/engine/tests/engine_test_support.h"
#include "platform/core/profile.h"

class MemoryClipboardHost : public CEditorHost {
 public:
  bool SetClipboard(const CString& value, const std::string* html_bytes) override {
    text = value;
    html = html_bytes ? *html_bytes : std::string();
    has_text = true;
    return true;
  }
  std::optional<CString> ReadClipboardText() override { return has_text ? std::optional<CString>(text) : std::nullopt; }
  bool CanPasteText() override { return has_text; }

  CString text;
  std::string html;
  bool has_text = false;
};

class TestEditor : public CEditorCore {
 public:
  explicit TestEditor(bool mdx = true) {
    if (mdx) {
      for (auto word : MdxKeywords()) AddKeyword(word);
    } else {
      AddKeyword(kHtmlKeyword);
    }
    SEditorMetrics metrics;
    metrics.char_width = 8;
    metrics.line_height = 16;
    metrics.measure = [](char16_t c) { return IsLowSurrogate(c) ? 0 : 8; };
    SetMetrics(metrics);
    SetHost(&host);
    Initialise();
    SetClientSize(kMarginWidth + 48 * 8, 160);
  }
  // The dialogs' initial text: one insertion with action 0.
  void Load(std::u16string_view text) { InsertWithUndo(0, 0, LinesFromOutside(text).Str(), kActionText); }
  std::vector<std::u16string> Lines() const {
    std::vector<std::u16string> lines;
    for (int line = 0; line < LineCount(); ++line) lines.emplace_back(LineText(line));
    return lines;
  }
  std::u16string All() const { return GetWholeText().Str(); }
  void Type(std::u16string_view text) {
    for (char16_t c : text) OnChar(c == u'\n' ? u'\r' : c);
  }
  void Run(UINT id) { ASSERT_TRUE(OnCommand(id)) << id; }
  void Place(int ch, int line) { MoveAllTo({ch, line}); }

  MemoryClipboardHost host;
};

// A private registry under the dashboard's profile for each test.
class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override { pelmaris::core::SetProfileName(u"Pelmaris Dashboard"); }
  TempHome home_;
};

inline std::ostream& operator<<(std::ostream& out, const SEditPos& pos) { return out << "(" << pos.ch << ", " << pos.line << ")"; }
