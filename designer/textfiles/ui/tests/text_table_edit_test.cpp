// Editing a text table through the wizard and the file list, driven by real clicks and keys:
// what the table was stays unless the user changed it, and what cannot be stored is refused.
#include <gtest/gtest.h>

#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/wizard.h>

#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/textfiles/FileListDlg.h"
#include "designer/textfiles/TextFileSheet.h"
#include "designer/textfiles/TextFilesIds.h"
#include "designer/textfiles/ui/TextFilesWindows.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/windowed_ui_services.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;
using ui_testing::Boxes;

// Gives each test a document with one fixed-width table, "stores", over a two-line file in a
// temporary folder.
class TextTableEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTextFilesWindows();
    Boxes().SetTestMode(true);
    // The recorded messages are shared between tests, so one left by an earlier test would spoil a
    // count here.
    Boxes().ClearMessages();
    query_ = AddQuery(doc_, u"Sales");
    doc_.m_nCurrentQuery = 0;
    WriteBytes(folder_.File("stores.txt"), "0001Paris     12.50\r\n0002Lyon      7.25\r\n");
    table_ = AddTable(*query_, u"stores", 2, kSourceTextFiles);
    table_->m_arrSourceFiles.Add(folder_.File("stores.txt"));
    table_->m_nTextFormat = 2;
    // The widths cut "0001Paris     12.50" into "0001", "Paris" padded to ten characters, and
    // "12.50"; -1 gives the last field whatever remains of the line.
    for (const auto& [name, width] : {std::pair{u"id", 4}, {u"city", 10}, {u"amount", -1}}) {
      AddField(*table_, name)->m_nWidth = width;
    }
  }
  void TearDown() override { doc_.SetModifiedFlag(false); }

  TempFolder folder_;
  CTarnwickDoc doc_;
  CQuery* query_ = nullptr;
  CTable* table_ = nullptr;
};

TEST_F(TextTableEditTest, AFixedWidthTableStaysFixedWidthWithItsWidths) {
  int forward_clicks = 0;
  // The clicks are handed over before the wizard opens, because EditTextTable returns only once
  // the wizard has closed.
  ui_testing::WhenModal([&](wxWindow* wizard) {
    // Next up to the last page, then Finish (the same button).
    while (wizard->IsShown() && forward_clicks < 4) {
      ui_testing::Click(wizard->FindWindow(wxID_FORWARD));
      ui_testing::Pump(300);
      ++forward_clicks;
    }
    // A wizard still open here would keep EditTextTable from returning; closing it lets the test
    // fail instead of hang.
    if (wizard->IsShown()) wizard->Close();
  });
  ASSERT_TRUE(EditTextTable(doc_, *table_));
  EXPECT_EQ(forward_clicks, 3);  // step 1, the column breaks, the fields
  EXPECT_EQ(table_->m_nTextFormat, 2);
  ASSERT_EQ(table_->m_arrFields.GetSize(), 3);
  EXPECT_EQ(table_->m_arrFields[0]->m_nWidth, 4);
  EXPECT_EQ(table_->m_arrFields[1]->m_nWidth, 10);
  // The open width must come back as -1 and not as a measured length, such as the 5 characters of
  // "12.50".
  EXPECT_EQ(table_->m_arrFields[2]->m_nWidth, -1);
}

// Next, Next, Finish with no change: the header line stays a header; the file's lines show in a
// fixed-pitch font, so that the columns line up.
TEST_F(TextTableEditTest, AFixedWidthTableKeepsItsHeaderLineAndShowsItsLinesInFixedPitch) {
  // The header is padded to the same widths as the data, "id" to 4 and "city" to 10 characters, so
  // the column breaks fit all three lines.
  WriteBytes(folder_.File("stores.txt"), "id  city      amount\r\n0001Paris     12.50\r\n0002Lyon      7.25\r\n");
  table_->m_nColumnNamesInFirstLine = 1;
  bool first_page_fixed_pitch = false;
  ui_testing::WhenModal([&](wxWindow* wizard) {
    auto* preview = static_cast<wxListCtrl*>(wizard->FindWindow(IDC_PREVIEW_LIST));
    first_page_fixed_pitch = preview && preview->GetFont().IsFixedWidth();
    ui_testing::Screenshot("textfiles_fixed_width_first_page");
    for (int page = 0; page < 3 && wizard->IsShown(); ++page) {
      ui_testing::Click(wizard->FindWindow(wxID_FORWARD));
      ui_testing::Pump(300);
      // After the second click (page 1, counted from 0) the third page, with the fields, is
      // showing.
      if (page == 1) ui_testing::Screenshot("textfiles_fixed_width_fields_page");
    }
    if (wizard->IsShown()) wizard->Close();
  });
  ASSERT_TRUE(EditTextTable(doc_, *table_));
  EXPECT_TRUE(first_page_fixed_pitch);
  EXPECT_EQ(table_->m_nColumnNamesInFirstLine, 1);
  EXPECT_EQ(table_->m_nTextFormat, 2);
}

TEST_F(TextTableEditTest, AnEmptyTableNameIsRefusedWithAMessage) {
  bool stayed = false;
  ui_testing::WhenModal([&](wxWindow* wizard) {
    auto* name = static_cast<wxTextCtrl*>(wizard->FindWindow(IDC_TABLE_NAME));
    ui_testing::MoveInto(name);
    name->SelectAll();
    ui_testing::PressKey(name, WXK_DELETE);
    // Two blanks and not an empty box: a name made only of blanks must be refused too.
    ui_testing::TypeText(name, "  ");
    ui_testing::Click(wizard->FindWindow(wxID_FORWARD));
    ui_testing::Pump(300);
    // Read before Cancel takes the wizard away; a name box still on screen means that the page did
    // not turn.
    stayed = name->IsShownOnScreen();
    ui_testing::Click(wizard->FindWindow(wxID_CANCEL));
  });
  EXPECT_FALSE(EditTextTable(doc_, *table_));
  EXPECT_TRUE(stayed);
  ASSERT_EQ(Boxes().GetMessages().size(), 1u);
  EXPECT_EQ(Boxes().GetMessages()[0].text, u"Please enter a valid table name.");
  // The refused name must not have reached the table.
  EXPECT_EQ(table_->m_strDisplayName, u"stores");
}

// Samples the Delete button three times: with nothing selected, after a click on the first row,
// and after that row is gone.
TEST_F(TextTableEditTest, FileListDeleteNeedsASelectedRow) {
  CFileListDlg dialog(doc_.Services());
  for (const char16_t* path : {u"/data/a.csv", u"/data/b.csv"}) dialog.m_files.Add(path);
  std::vector<bool> enabled;
  ui_testing::WhenModal([&](wxWindow* window) {
    auto* list = static_cast<wxListCtrl*>(window->FindWindow(IDC_FILE_LIST));
    wxWindow* remove = window->FindWindow(IDC_DELETE);
    ui_testing::PumpUntil([&] { return list->GetItemCount() == 2; }, 3000);
    // The rows can be there before the button's state has followed, so a little more time passes
    // before it is read.
    ui_testing::Pump(200);
    enabled.push_back(remove->IsEnabled());
    wxRect first;
    list->GetItemRect(0, first);
    // The height comes from the row's own rectangle, since it depends on the font: a row at y 24
    // and 20 high is clicked at y 34.
    ui_testing::Click(list, wxPoint(40, first.y + first.height / 2));
    ui_testing::Pump(200);
    enabled.push_back(remove->IsEnabled());
    ui_testing::Click(remove);
    ui_testing::PumpUntil([&] { return list->GetItemCount() == 1; }, 3000);
    ui_testing::Pump(200);
    enabled.push_back(remove->IsEnabled());
    ui_testing::Screenshot("textfiles_file_list_nothing_selected");
    ui_testing::Click(window->FindWindow(IDOK));
  });
  ASSERT_EQ(RunModal(dialog), IDOK);
  // The last false shows that deleting a row does not pass the selection on to the one that
  // remains.
  EXPECT_EQ(enabled, (std::vector<bool>{false, true, false}));
  ASSERT_EQ(dialog.m_files.GetSize(), 1);
  EXPECT_EQ(dialog.m_files[0], u"/data/b.csv");
}

}  // namespace
