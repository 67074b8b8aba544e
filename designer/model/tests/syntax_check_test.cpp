#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "designer/model/ExpressionSyntax.h"
#include "designer/model/ScriptHost.h"
#include "designer/model/TarnwickDoc.h"
#include "designer/model/TransformationGroupRanges.h"
#include "designer/model/tests/model_builders.h"
#include "designer/model/tests/script_host_support.h"
#include "platform/core/tests/missing_peer.h"

namespace {

// An edit control over a text: lines end in CR LF, as in a multi-line edit.
class FakeEdit : public CExpressionEditControl {
 public:
  explicit FakeEdit(const CString& text) : text_(text) {}
  int LineIndex(int line) const override {
    int index = 0;
    for (int line_idx = 0; line_idx < line; ++line_idx) {
      const int end = text_.Find(u"\r\n", index);
      if (end < 0) return -1;
      index = end + 2;
    }
    return index;
  }
  void SetSel(int start, int end) override {
    selection_start = start;
    selection_end = end;
  }
  void SetFocus() override { focused = true; }
  void ScrollCaret() override {}

  int selection_start = -1;
  int selection_end = -1;
  bool focused = false;

 private:
  CString text_;
};

class ModelSyntaxCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetScriptHostPath(ScriptHostForTests());
    doc_.OnNewDocument();
    query_ = doc_.GetCurrentQuery();
    CTable* sales = AddTable(*query_, u"Sales");
    AddField(*sales, u"Region");
    CField* band = AddTransformedField(*sales, u"Band");
    band->AddTransformation(std::make_unique<CTransformationGroupRanges>());
    TakeMessages();
  }
  void TearDown() override { SetScriptHostPath(u""); }

  // The message shown and the caret, for an expression that must fail.
  std::pair<CString, int> Failure(const CString& expression) {
    FakeEdit edit(expression);
    EXPECT_THROW(CheckExpressionSyntax(doc_, query_, expression, &edit, u"Line [[ln]], Column [[col]]\n"),
                 CUserException);
    const auto messages = TakeMessages();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(edit.focused);
    EXPECT_EQ(edit.selection_start, edit.selection_end);
    return {messages.empty() ? CString() : messages[0], edit.selection_start};
  }

  bool TempFolderIsEmpty() {
    return std::filesystem::is_empty(doc_.GetTempFolder().ToUtf8());
  }

  ScopedDataHome data_home_;
  CTarnwickDoc doc_;
  CQuery* query_ = nullptr;
};

TEST_F(ModelSyntaxCheckTest, NamesAndBlanks) {
  EXPECT_EQ(GetForbiddenNameCharacters(), CString(u"[].\\/;:!\"'^%"));
  EXPECT_TRUE(IsBlankExpression(u" \t\r\n "));
  EXPECT_FALSE(IsBlankExpression(u"\n"));  // only CR LF pairs count as blank
  EXPECT_FALSE(CheckExpressionSyntax(doc_, nullptr, u"1", nullptr, u""));
}

TEST_F(ModelSyntaxCheckTest, BlankExpressionsPassWithoutTheHost) {
  SetScriptHostPath(u"/nonexistent/cscript");
  EXPECT_TRUE(CheckExpressionSyntax(doc_, query_, u" \r\n\t", nullptr, u""));
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(ModelSyntaxCheckTest, AMissingHostIsAFailedCheck) {
  SetScriptHostPath(u"/nonexistent/cscript");
  EXPECT_FALSE(CheckExpressionSyntax(doc_, query_, u"1 + 1", nullptr, u""));
  ASSERT_EQ(TakeMessages().size(), 1u);
  FakeEdit edit(u"1 + 1");
  EXPECT_THROW(CheckExpressionSyntax(doc_, query_, u"1 + 1", &edit, u""), CUserException);
  EXPECT_TRUE(TempFolderIsEmpty());
}

// A host that cannot read the test script prints no positioned message: that is a failed
// check, not a pass.
TEST_F(ModelSyntaxCheckTest, AHostThatDidNotCompileIsAFailedCheck) {
  const std::filesystem::path host = std::filesystem::path(doc_.GetTempFolder().ToUtf8()).parent_path() / "fake-host";
  {
    std::ofstream out(host);
    out << "#!/bin/sh\necho 'Input Error: Can not read script file' >&2\nexit 66\n";
  }
  std::filesystem::permissions(host, std::filesystem::perms::owner_all);
  SetScriptHostPath(CString(host.string()));
  EXPECT_FALSE(CheckExpressionSyntax(doc_, query_, u"1 + 1", nullptr, u""));
  ASSERT_EQ(TakeMessages().size(), 1u);
  std::filesystem::remove(host);
  EXPECT_TRUE(TempFolderIsEmpty());
}

TEST_F(ModelSyntaxCheckTest, GoodExpressionsPass) {
  if (!ScriptHostBuilt()) PELMARIS_MISSING_PEER("the script host");
  for (const char16_t* expression : {u"Left({Sales}.{Region}, 3)", u"value = #{Sales}.{Band}# & \"x\"",
                                     u"x = {Sales}.{Region}\r\nvalue = x", u"  3  ",
                                     u"Rem was {Old}.{Region}\r\nvalue = {Sales}.{Region} : rem {Sales}.{Region}"}) {
    SCOPED_TRACE(CString(expression).ToUtf8());
    EXPECT_TRUE(CheckExpressionSyntax(doc_, query_, expression, nullptr, u""));
  }
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_TRUE(TempFolderIsEmpty());
}

TEST_F(ModelSyntaxCheckTest, ErrorsReportTheirLineAndColumnInTheExpression) {
  if (!ScriptHostBuilt()) PELMARIS_MISSING_PEER("the script host");
  EXPECT_FALSE(CheckExpressionSyntax(doc_, query_, u"Left({Sales}.{Region}, 3", nullptr, u""));
  EXPECT_TRUE(TakeMessages().empty());

  // The missing parenthesis is expected after the last character (column 25).
  auto [missing, caret] = Failure(u"Left({Sales}.{Region}, 3");
  EXPECT_EQ(missing.Left(19), CString(u"Line 1, Column 25\nV"));
  EXPECT_GE(missing.Find(u"Expected ')'"), 0);
  EXPECT_EQ(caret, 24);

  auto [second_line, second_caret] = Failure(u"x = 1\r\nvalue = (x");
  EXPECT_EQ(second_line.Left(7), CString(u"Line 2,"));
  EXPECT_EQ(second_caret, 7 + 10);

  // A field of no table of the query stays a brace, which the host refuses at column 1.
  auto [foreign, foreign_caret] = Failure(u"{Other}.{Field}");
  EXPECT_EQ(foreign.Left(17), CString(u"Line 1, Column 1\n"));
  EXPECT_EQ(foreign_caret, 0);
  EXPECT_TRUE(TempFolderIsEmpty());
}

}  // namespace
