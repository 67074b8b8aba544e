// End to end under the test display: the FoodMart sales file linked through the wizard's
// windows with real clicks and keys, built into a cube by the unattended build and read back
// through the script host; then the same rows from two files through the file list window.
#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "designer/model/DesignerServices.h"
#include "designer/model/TarnwickDoc.h"
#include "designer/textfiles/TextFileChooser.h"
#include "designer/textfiles/TextFilesIds.h"
#include "designer/textfiles/tests/text_cube_support.h"
#include "designer/textfiles/ui/TextFilesWindows.h"
#include "platform/core/program_folder.h"
#include "platform/core/ui_services.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/core/tests/missing_peer.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;

template <class T>
T* Find(wxWindow* top, int id) {
  return dynamic_cast<T*>(top->FindWindow(id));
}

void ChooseFiles(CDesignerServices& services, std::vector<CString> files) {
  services.chooseTextFiles = [files](const TextFileChoice&) {
    CStringArray paths;
    for (const CString& file : files) paths.Add(file);
    return std::optional<CStringArray>(paths);
  };
}

constexpr int kColumnWidth = 75;

TEST(TextFilesFoodMart, SalesLinkedThroughTheWizardBuildTheSampleTotals) {
  if (!std::filesystem::exists(ScriptHost().ToUtf8())) PELMARIS_MISSING_PEER("no script host beside the tests");
  pelmaris::core::SetScriptHostPath(ScriptHost());
  RegisterTextFilesWindows();
  // A copy: linking writes schema.ini beside the file, and the shared data stays as it is.
  TempFolder folder;
  const CString sales = folder.File("sales_fact_1997.csv");
  WriteBytes(sales, ReadBytes(CString(PELMARIS_FOODMART_DIR) + u"/sales_fact_1997.csv"));
  CDesignerServices services;
  ChooseFiles(services, {sales});
  CTarnwickDoc doc;
  doc.UseServices(services);
  doc.AddDefaultQuery();
  wxString encoding;
  bool comma_checked = false;
  ui_testing::WhenModal([&](wxWindow* wizard) {
    encoding = Find<wxChoice>(wizard, IDC_ENCODING)->GetStringSelection();
    // The page turns are confirmed: a lost Finish would leave the wizard waiting for ever.
    ui_testing::ClickUntil(wizard->FindWindow(wxID_FORWARD),
                           [&] { return Find<wxRadioButton>(wizard, IDC_COMMA)->IsShownOnScreen(); });
    comma_checked = Find<wxRadioButton>(wizard, IDC_COMMA)->GetValue();
    ui_testing::Click(wizard->FindWindow(IDC_HEADER));
    auto* grid = Find<wxListCtrl>(wizard, IDC_COLUMN_LIST);
    ui_testing::PumpUntil([&] { return grid->GetColumnCount() == 8; }, 3000);
    auto* name = Find<wxTextCtrl>(wizard, IDC_FIELD_NAME);
    // "_" is punctuation to the name check: each header name gets blanks instead.
    for (int column = 0; column < grid->GetColumnCount(); ++column) {
      wxListItem title;
      title.SetMask(wxLIST_MASK_TEXT);
      grid->GetColumn(column, title);
      ui_testing::Click(grid, wxPoint(column * kColumnWidth + kColumnWidth / 2, 8));
      ui_testing::PumpUntil([&] { return name->GetValue() == title.GetText(); }, 3000);
      wxString blanks = title.GetText();
      blanks.Replace("_", " ");
      ui_testing::TypeText(name, blanks);
      ui_testing::PumpUntil([&] { return name->GetValue() == blanks; }, 3000);
    }
    ui_testing::Screenshot("textfiles_foodmart_delimited_page");
    EXPECT_TRUE(ui_testing::ClickUntil(wizard->FindWindow(wxID_FORWARD), [&] { return !wizard->IsShown(); }));
  });
  doc.OnLinkTextFiles();
  EXPECT_EQ(encoding, "ANSI");
  EXPECT_TRUE(comma_checked);
  CQuery* query = doc.GetCurrentQuery();
  ASSERT_EQ(query->m_arrTables.GetSize(), 1);
  CTable& table = *query->m_arrTables[0];
  ASSERT_EQ(table.m_arrFields.GetSize(), 8);
  EXPECT_EQ(table.m_arrFields[4]->m_strName, u"store id");
  for (const auto& field : table.m_arrFields) EXPECT_EQ(field->m_nDataType, kAdVarChar) << field->m_strName.ToUtf8();
  AddSalesCube(doc, query, table);
  const std::string one_file = QueryCube(folder, BuildCube(doc, folder), kSalesTotals);
  EXPECT_NE(one_file.find("266773"), std::string::npos) << one_file;
  EXPECT_NE(one_file.find("565238.13"), std::string::npos) << one_file;

  // The same rows in two halves with the same header: Add, then Delete on the whole file's row.
  const std::string all = ReadBytes(sales);
  const size_t header_end = all.find('\n') + 1;
  const size_t middle = all.find('\n', header_end + (all.size() - header_end) / 2) + 1;
  WriteBytes(folder.File("half1.csv"), all.substr(0, middle));
  WriteBytes(folder.File("half2.csv"), all.substr(0, header_end) + all.substr(middle));
  ChooseFiles(services, {folder.File("half1.csv"), folder.File("half2.csv")});
  ui_testing::WhenModal([&](wxWindow* window) {
    auto* list = Find<wxListCtrl>(window, IDC_FILE_LIST);
    ui_testing::Click(window->FindWindow(IDC_ADD));
    ui_testing::PumpUntil([&] { return list->GetItemCount() == 3; }, 3000);
    list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    ui_testing::MoveInto(list);
    ui_testing::PressKey(list, WXK_DELETE);
    ui_testing::PumpUntil([&] { return list->GetItemCount() == 2; }, 3000);
    ui_testing::Screenshot("textfiles_foodmart_file_list");
    ui_testing::Click(window->FindWindow(IDOK));
  });
  doc.OnAddMoreFiles();
  ASSERT_EQ(table.m_arrSourceFiles.GetSize(), 2);
  EXPECT_EQ(table.m_arrSourceFiles[0], folder.File("half1.csv"));
  const std::string two_files = QueryCube(folder, BuildCube(doc, folder), kSalesTotals);
  EXPECT_NE(two_files.find("266773"), std::string::npos) << two_files;
  EXPECT_NE(two_files.find("565238.13"), std::string::npos) << two_files;
}

}  // namespace
