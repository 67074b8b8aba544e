// A one-line expression editor stands for a one-line edit: whatever reaches it by the
// clipboard stays on one line, because the fields it serves (a path, a subject) cannot hold a
// line break.
#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/frame.h>

#include "platform/ui/expression_editor.h"
#include "platform/ui/testing/gui_test.h"

namespace pelmaris::ui {
namespace {

TEST(ExpressionEditorTest, PastedLinesStayOnOneLineOnlyInAOneLineEditor) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Editor", wxDefaultPosition, wxSize(400, 300));
  wxStyledTextCtrl* one_line = MakeExpressionEditor(frame, wxID_ANY, true);
  wxStyledTextCtrl* many_lines = MakeExpressionEditor(frame, wxID_ANY, false);
  testing::ShowAndWait(frame);
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTheClipboard->SetData(new wxTextDataObject("Sales\r\n\r\nfor\nMay"));
  wxTheClipboard->Close();

  one_line->SetText("Report: ");
  one_line->GotoPos(one_line->GetLength());
  one_line->Paste();
  many_lines->Paste();
  testing::Pump(50);

  EXPECT_EQ(one_line->GetText(), "Report: Sales for May");
  EXPECT_EQ(one_line->GetLineCount(), 1);
  EXPECT_GT(many_lines->GetLineCount(), 1);
  frame->Destroy();
  testing::Pump(50);
}

}  // namespace
}  // namespace pelmaris::ui
