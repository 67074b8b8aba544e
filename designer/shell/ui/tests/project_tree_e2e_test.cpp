// The designer on the FoodMart sample project (over a copy of its CSV files) with the real
// document template, script host, cube engine and pages: the project tree and the diagram of
// the sample, the preview following the focus, cube objects made by dragging fields, a renamed
// query kept through Save and a new open, F7's cube answering MDX as SQLite answers the same
// question from the CSV files, and the build check stopping at a faulty level of the second
// query.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/cube_build/ui/CubeBuildWindows.h"
#include "designer/model/ScriptHost.h"
#include "designer/shell/DimensionLevelDlg.h"
#include "designer/shell/ShellIds.h"
#include "designer/shell/ui/DesignerDialogWindows.h"
#include "designer/shell/ui/MainFrame.h"
#include "designer/shell/ui/tests/designer_app_test.h"
#include "designer/shell/ui/TarnwickApp.h"
#include "designer/shell/ui/WindowedDesignerServices.h"
#include "designer/sources/QueryDialogs.h"
#include "platform/core/dialog_logic.h"
#include "platform/core/process.h"
#include "platform/core/registry.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/windowed_ui_services.h"
#include "samples/foodmart/foodmart_project.h"
#include "platform/core/tests/missing_peer.h"

namespace {

using pelmaris::ui::testing::DragBetween;
using pelmaris::ui::testing::MoveInto;
using pelmaris::ui::testing::PageText;
using pelmaris::ui::testing::PressKey;
using pelmaris::ui::testing::Pump;
using pelmaris::ui::testing::PumpUntil;
using pelmaris::ui::testing::Screenshot;

// What the program printed (stdout and stderr together).
std::string RunProgram(const TempFolder& folder, std::vector<CString> argv, const std::string& input = {}) {
  pelmaris::core::ProcessOptions options;
  options.argv = std::move(argv);
  options.stdout_file = folder.File("run.out");
  options.stderr_to_stdout = true;
  options.stdin_text = input;
  pelmaris::core::Process process;
  if (!process.Start(options)) return "did not start";
  process.Wait();
  return ReadBytes(folder.File("run.out"));
}

std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

class ProjectTreeEndToEnd : public DesignerAppTest {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(BinFile(u"cscript").ToUtf8())) PELMARIS_MISSING_PEER("the script host");
    SetScriptHostPath(BinFile(u"cscript"));
    pelmaris::core::RegisterClassesRootKey(u"MSOLAP.2\\Clsid");
    RegisterCubeBuildWindows();
    StartDesigner();
    // The sample project over a copy of its CSV files: the text provider obeys a schema.ini
    // beside them, which the shared folder must not be given.
    const std::filesystem::path shared = std::filesystem::path(PELMARIS_FOODMART_DIR);
    for (const auto& entry : std::filesystem::directory_iterator(shared)) {
      if (entry.path().extension() == ".csv") std::filesystem::copy_file(entry.path(), folder_.Path() / entry.path().filename());
    }
    project_ = folder_.File("sales.cubproj");
    SaveProjectFile(*MakeFoodMartProject(folder_.Str()), project_);
    pelmaris::core::GetHeadlessModalRunner().Clear();
  }
  CDimensionsTreeCtrl& Tree() const { return Frame().GetProjectView().GetTree(); }
  CTableView& Diagram() const { return Frame().GetTableView(); }
  pelmaris::ui::HtmlPane& Pane() const { return Frame().GetContentsView().GetPane(); }

  void OpenProject() {
    ASSERT_NE(app_->OpenDocumentFile(project_), nullptr);
    pelmaris::ui::testing::ShowAndWait(&Frame());
    ASSERT_TRUE(pelmaris::ui::testing::WaitLoaded(Pane()));
  }
  // Every item's text below item, depth first, indented by depth.
  std::vector<wxString> TreeTexts(const wxTreeItemId& item, int depth = 0) const {
    std::vector<wxString> texts{wxString(' ', depth * 2) + Tree().GetItemText(item)};
    for (const wxTreeItemId& child : Tree().Children(item)) {
      for (const wxString& text : TreeTexts(child, depth + 1)) texts.push_back(text);
    }
    return texts;
  }
  std::vector<wxString> ChildTexts(const wxTreeItemId& item) const {
    std::vector<wxString> texts;
    for (const wxTreeItemId& child : Tree().Children(item)) texts.push_back(Tree().GetItemText(child));
    return texts;
  }
  wxPoint ItemPoint(const wxTreeItemId& item) const {
    wxRect rect;
    Tree().GetBoundingRect(item, rect, true);
    return {rect.x + 4, rect.y + rect.height / 2};
  }
  // Scrolls the diagram so that the field's row is near the top left, then gives its middle.
  wxPoint ShowRow(const CField* field) const {
    const CRect& box = field->m_pTable->m_rectBox;
    Diagram().Scroll(std::max(0, box.left - 10), std::max(0, box.top + field->m_rectRow.top - 40));
    Pump(50);
    return Diagram().ToClient({box.left + 30, box.top + (field->m_rectRow.top + field->m_rectRow.bottom) / 2});
  }

  TempFolder folder_;
  CString project_;
};

TEST_F(ProjectTreeEndToEnd, DragFieldsRenameSaveReopenBuildAndAskTheCube) {
  OpenProject();
  CTarnwickDoc& doc = *Document();
  CDimensionsTreeCtrl& tree = Tree();
  EXPECT_EQ(tree.GetItemText(tree.GetRootItem()), "Cube: sales");
  EXPECT_EQ(ChildTexts(tree.m_hDimensions), (std::vector<wxString>{"Gender", "Product", "Store", "Time"}));
  EXPECT_FALSE(ChildTexts(tree.m_hMeasures).empty());
  const CQuery* query = doc.GetCurrentQuery();
  ASSERT_EQ(query->m_arrTables.GetSize(), 6);
  EXPECT_GE(query->m_arrRelations.GetSize(), 5);
  Screenshot("designer_e2e_tree_and_diagram");

  // The preview follows the focus: the cube's for the tree, the table's for a box.
  MoveInto(&tree, ItemPoint(tree.GetRootItem()));
  ASSERT_TRUE(PumpUntil([&] { return PageText(Pane()).Contains("Preview of Cube data"); }, 120000))
      << PageText(Pane());
  CTable* customer = doc.FindTableByName(u"customer");
  CTable* facts = doc.FindTableByName(u"sales_fact_1997");
  ASSERT_TRUE(customer && facts);
  CField* store_cost = facts->FindFieldByName(u"store_cost");
  ASSERT_NE(store_cost, nullptr);
  pelmaris::ui::testing::Click(&Diagram(), ShowRow(customer->m_arrFields[0]));
  EXPECT_EQ(query->m_pSelectedTable, customer);
  ASSERT_TRUE(PumpUntil([&] { return PageText(Pane()).Contains("customer_id"); }, 60000)) << PageText(Pane());
  // The sample links two of the customer columns; a third is linked as the sample's are.
  auto linked = std::make_unique<CField>(u"marital_status", kAdVarChar, CString(), customer);
  linked->m_nPosition = customer->m_arrFields.GetSize();
  customer->AddField(std::move(linked));
  doc.UpdateAllViews(nullptr, HINT_NEW_CURRENT_QUERY);
  Pump(100);
  CField* marital = customer->FindFieldByName(u"marital_status");
  ASSERT_NE(marital, nullptr);

  // A field dropped on "Dimensions" and one on "Measures" (code 0: Sum of a number).
  DragBetween(&Diagram(), ShowRow(marital), &tree, ItemPoint(tree.m_hDimensions));
  ASSERT_TRUE(PumpUntil([&] { return doc.FindDimension(u"marital_status") != nullptr; }, 2000));
  DragBetween(&Diagram(), ShowRow(store_cost), &tree, ItemPoint(tree.m_hMeasures));
  ASSERT_TRUE(PumpUntil(
      [&] {
        const std::vector<wxString> measures = ChildTexts(tree.m_hMeasures);
        return std::count(measures.begin(), measures.end(), "Sum of store_cost") == 1;
      },
      2000));

  // The query's name through its dialog, then Ctrl+S and a new open show the same tree.
  pelmaris::core::GetHeadlessModalRunner().QueueAnswer(
      IDOK, [](CDialogLogic& logic) { static_cast<CNewQueryDlg&>(logic).m_strName = u"Renamed query"; });
  Frame().RouteCommand(ID_RENAME_QUERY);
  EXPECT_EQ(doc.GetCurrentQuery()->m_strName, u"Renamed query");
  const std::vector<wxString> before = TreeTexts(tree.GetRootItem());
  PressKey(&tree, 'S', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return !Document()->IsModified(); }, 5000));
  ASSERT_TRUE(Frame().Close());
  Pump(100);
  OpenProject();
  EXPECT_EQ(TreeTexts(Tree().GetRootItem()), before);
  EXPECT_EQ(Document()->GetCurrentQuery()->m_strName, u"Renamed query");

  // F7 builds; the cube's split of unit sales by marital status is SQLite's.
  const CString cube = folder_.File("sales.cub");
  std::filesystem::remove(cube.ToUtf8());
  app_->GetUiServices().ClearMessages();
  PressKey(&Frame().GetProjectView(), WXK_F7);
  const bool built = PumpUntil([&] { return std::filesystem::exists(cube.ToUtf8()); }, 240000);
  for (const auto& message : app_->GetUiServices().GetMessages()) ADD_FAILURE() << message.text.ToUtf8();
  ASSERT_TRUE(built);
  Pump(500);
  const CString mdx = folder_.File("split.vbs");
  WriteBytes(mdx,
             "Set cn = CreateObject(\"ADODB.Connection\")\r\n"
             "cn.Open \"PROVIDER=MSOLAP.2; DATA SOURCE=\" & WScript.Arguments(0)\r\n"
             "Set cs = CreateObject(\"ADOMD.Cellset\")\r\n"
             "cs.Open \"SELECT [marital_status].[marital_status].Members ON COLUMNS FROM [sales] "
             "WHERE ([Measures].[Unit Sales])\", cn\r\n"
             "For col = 0 To cs.Axes(0).Positions.Count - 1\r\n"
             "  WScript.Echo cs.Axes(0).Positions(col).Members(0).Caption & \"=\" & CLng(cs.Item(col).Value)\r\n"
             "Next\r\n");
  const std::string from_cube = RunProgram(folder_, {BinFile(u"cscript"), u"//nologo", mdx, cube});
  const std::string data = folder_.Path().string() + "/";
  const std::string from_sqlite =
      RunProgram(folder_, {u"/usr/bin/sqlite3", u":memory:"},
          ".mode csv\n.import " + data + "customer.csv customer\n.import " + data +
              "sales_fact_1997.csv facts\n.mode list\n.separator =\n"
              "SELECT c.marital_status, CAST(SUM(f.unit_sales) AS INTEGER) FROM facts f JOIN customer c "
              "ON c.customer_id = f.customer_id GROUP BY c.marital_status ORDER BY 1;\n");
  EXPECT_NE(from_sqlite.find("M="), std::string::npos) << from_sqlite;
  EXPECT_EQ(SortedLines(from_cube), SortedLines(from_sqlite)) << from_cube << "\n" << from_sqlite;
}

// A level expression that fails only in the second query: the build makes that query current,
// opens the level's dialog checking at once, and writes no cube.
TEST_F(ProjectTreeEndToEnd, BuildStopsAtAFaultyLevelOfTheSecondQuery) {
  OpenProject();
  CTarnwickDoc& doc = *Document();
  auto second = std::make_unique<CQuery>(&doc, true);
  second->CopyFrom(*doc.GetCurrentQuery(), doc.m_nFileVersion);
  second->m_strName = u"Second";
  CQuery* faulty = second.get();
  doc.m_arrQueries.Add(std::move(second));
  CLevel* year = doc.FindLevelByUniqueName(u"[Time].[Year]");
  ASSERT_NE(year, nullptr);
  for (const auto& dimension : doc.m_arrDimensions) {
    for (const auto& level : dimension->m_arrLevels) {
      level->SetExpression(faulty->GetIdentifier(), level->GetExpression(doc.GetCurrentQuery()));
      for (const auto& property : level->m_arrProperties) {
        property->SetExpression(faulty->GetIdentifier(), property->GetExpression(doc.GetCurrentQuery()->GetIdentifier()));
      }
    }
  }
  year->SetExpression(faulty->GetIdentifier(), u"Year({time_by_day}.{the_date}");  // a parenthesis short
  const CString cube = folder_.File("sales.cub");
  std::filesystem::remove(cube.ToUtf8());

  bool checking = false;
  CString shown_expression;
  pelmaris::core::GetHeadlessModalRunner().QueueAnswer(IDCANCEL, [&](CDialogLogic& logic) {
    auto& dialog = static_cast<CDimensionLevelDlg&>(logic);
    checking = dialog.m_autoCheck;
    shown_expression = dialog.m_expression;
  });
  PressKey(&Frame().GetProjectView(), WXK_F7);
  Pump(500);
  EXPECT_EQ(doc.GetCurrentQuery(), faulty);
  EXPECT_TRUE(checking);
  EXPECT_EQ(shown_expression, u"Year({time_by_day}.{the_date}");
  EXPECT_EQ(Tree().GetObject(Tree().GetSelection()), year);
  EXPECT_FALSE(std::filesystem::exists(cube.ToUtf8()));

  // The same stop with the dialog's window on screen; its own check's message is recorded.
  RegisterDesignerDialogWindows();
  auto& services = static_cast<pelmaris::ui::WindowedUiServices&>(app_->GetUiServices());
  services.SetTestMode(true);
  bool shown = false;
  pelmaris::ui::testing::WhenModal([&](wxWindow* dialog) {
    shown = true;
    Pump(300);
    Screenshot("designer_e2e_build_check");
    dialog->Close();
  });
  PressKey(&Frame().GetProjectView(), WXK_F7);
  ASSERT_TRUE(PumpUntil([&] { return shown; }, 10000));
  Pump(300);
  EXPECT_FALSE(std::filesystem::exists(cube.ToUtf8()));
  services.SetTestMode(false);
}

}  // namespace
