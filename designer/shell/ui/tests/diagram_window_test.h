#pragma once
// Windowed tests of the designer's main window over a small project built in code: one query
// with a Sales table (Amount, Day, Product) whose box stands near the diagram's corner, and
// message boxes answered from the test's queue.
#include <gtest/gtest.h>

#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/shell/ui/MainFrame.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/windowed_ui_services.h"

class DiagramWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_.RegisterShellCommands();
    query_ = AddQuery(doc_, u"Sales");
    doc_.m_nCurrentQuery = 0;
    sales_ = AddTable(*query_, u"Sales");
    amount_ = AddField(*sales_, u"Amount", kAdDouble);
    day_ = AddField(*sales_, u"Day", kAdDate);
    product_ = AddField(*sales_, u"Product");
    sales_->m_rectBox = {20, 20, -1, -1};
    Services().SetTestMode(true);
    Services().ClearMessages();
  }
  void TearDown() override {
    doc_.SetModifiedFlag(false);
    if (frame_) frame_->Destroy();
    pelmaris::ui::testing::Pump(50);
  }
  static pelmaris::ui::WindowedUiServices& Services() { return pelmaris::ui::testing::Boxes(); }
  // The main window over the document, on screen.
  void ShowFrame() {
    frame_ = new CMainFrame(doc_);
    frame_->InitialUpdateFrame(true);
    pelmaris::ui::testing::ShowAndWait(frame_);
  }

  CTableView& Diagram() const { return frame_->GetTableView(); }
  // The client point of a field's row (past the margin) in the diagram.
  wxPoint RowPoint(const CField* field, int x = 30) const {
    const CRect& box = field->m_pTable->m_rectBox;
    return Diagram().ToClient({box.left + x, box.top + (field->m_rectRow.top + field->m_rectRow.bottom) / 2});
  }
  wxPoint TitlePoint(const CTable* table) const {
    return Diagram().ToClient({table->m_rectBox.left + 30, table->m_rectBox.top + table->m_rectTitle.Height() / 2});
  }

  CTarnwickDoc doc_;
  CQuery* query_ = nullptr;
  CTable* sales_ = nullptr;
  CField* amount_ = nullptr;
  CField* day_ = nullptr;
  CField* product_ = nullptr;
  CMainFrame* frame_ = nullptr;
};
