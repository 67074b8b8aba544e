// The model dialogs' logic on the FoodMart sample, with nested dialogs answered by script and
// the real fetch, saved and built by the real program; the cube is compared with what SQLite
// computes from the same CSV files under the same filter.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "designer/cube_build/WaitDlg.h"
#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/model/Dimension.h"
#include "designer/model/Level.h"
#include "designer/model/Measure.h"
#include "designer/model/Query.h"
#include "designer/model/ScriptHost.h"
#include "designer/model/Table.h"
#include "designer/shell/AddFilterDlg.h"
#include "designer/shell/CalculatedMemberDlg.h"
#include "designer/shell/DimensionLevelDlg.h"
#include "designer/shell/FieldMenu.h"
#include "designer/shell/FilterDateDlg.h"
#include "designer/shell/FilterDistinctValuesDlg.h"
#include "designer/shell/FiltersDlg.h"
#include "designer/shell/HeadlessDesignerServices.h"
#include "designer/shell/LevelPropertyDlg.h"
#include "designer/shell/MeasureDlg.h"
#include "designer/shell/tests/foodmart_e2e_support.h"
#include "platform/core/ui_services.h"
#include "samples/foodmart/foodmart_project.h"

namespace {

// The runner is shared by the whole process, so answers left over from one test would reach the
// next; SetUp and TearDown both clear it.
pelmaris::core::HeadlessModalRunner& Runner() { return pelmaris::core::GetHeadlessModalRunner(); }

// The same totals from the CSV files: SQLite (through python3's module) with the year, the
// country and the half-year filter.
constexpr const char* kSqliteTotals = R"(
import csv, sqlite3, sys
folder = sys.argv[1]
db = sqlite3.connect(':memory:')
for name in ('sales_fact_1997', 'time_by_day', 'store'):
    rows = list(csv.reader(open(folder + '/' + name + '.csv', newline='')))
    db.execute('CREATE TABLE %s (%s)' % (name, ','.join('"%s" NUMERIC' % c for c in rows[0])))
    db.executemany('INSERT INTO %s VALUES (%s)' % (name, ','.join('?' * len(rows[0]))), rows[1:])
units, sales, cost = db.execute("""
    SELECT SUM(f.unit_sales), SUM(f.store_sales), SUM(f.store_cost) FROM sales_fact_1997 f
    JOIN time_by_day t ON t.time_id = f.time_id JOIN store s ON s.store_id = f.store_id
    WHERE t.the_year = 1997 AND s.store_country IN ('USA')
      AND substr(t.the_date, 1, 10) BETWEEN '1997-01-01' AND '1997-06-30'""").fetchone()
print('%.4f\n%.4f\n%.10f\n%.0f' % (units, sales, (sales - cost) / sales, sales))
)";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // The scripts may end their lines with CR LF, and getline removes only the LF; a leftover CR
    // would break the exact comparisons of the cube's text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A column of the sample's table that the sample does not link (the CSV has it).
CField* LinkColumn(CTarnwickDoc& doc, const CString& table_name, const CString& known, const CString& name, int32_t type) {
  // The table is reached through a field that is known to be linked.
  CTable* table = FindFoodMartField(doc, table_name, known)->m_pTable;
  auto field = std::make_unique<CField>(name, type, CString(), table);
  // The position is the current number of fields, which puts the new one last.
  field->m_nPosition = table->m_arrFields.GetSize();
  return table->m_arrFields[table->AddField(std::move(field))];
}

// The popup command whose text begins with the caption.
UINT MenuId(const CPopupMenu& menu, const CString& caption) {
  for (const auto& item : menu) {
    // Looks at the top level only, and the first match wins, so a caption must be long enough to
    // tell its item from those before it.
    if (!item.IsSeparator() && item.text.Left(caption.GetLength()) == caption) return item.id;
  }
  // Marks the test as failed but lets the caller go on with id 0; the HasFailure check in the test
  // stops it later.
  ADD_FAILURE() << caption.ToUtf8() << " is not in the popup";
  return 0;
}

// The helpers below edit one project through the dialogs, step by step, and the test then saves
// and builds the result. Their ASSERTs leave only the helper itself, so the test has to ask for
// failures after calling them.
class DialogsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    SetScriptHostPath(CString(PELMARIS_BIN_DIR) + u"/cscript");
    Runner().Clear();
    pelmaris::core::GetHeadlessUiServices().ClearMessages();
    // The fetch's wait ends with its script, as the window's does.
    pelmaris::core::RegisterModalRunner<CWaitDlg>(std::function<int(CWaitDlg&)>([](CWaitDlg& wait) {
      wait.OnInitDialog();
      // No window delivers timer ticks here, so the loop calls OnTimer itself about every 20 ms
      // until the dialog reports its end.
      while (!wait.HasEnded()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        wait.OnTimer(CWaitDlg::kTimerId);
      }
      return wait.GetResult();
    }));
    // The CSV files are copied first, because the project is made on that folder.
    CopyFoodMartFiles(data_);
    doc_ = MakeFoodMartProject(data_.Str());
    FillHeadlessDesignerServices(services_);
    doc_->UseServices(services_);
  }
  void TearDown() override {
    // The registration is global as well and would otherwise outlive this fixture.
    pelmaris::core::RegisterModalRunner<CWaitDlg>(nullptr);
    Runner().Clear();
    SetScriptHostPath(u"");
  }

  // Store's first level becomes "Nation" with a KEY property of its own.
  void RenameLevelAndAddKey() {
    CDimension* store = doc_->FindDimension(u"Store");
    CLevel* country = store->m_arrLevels[0];
    CDimensionLevelDlg dialog(doc_.get(), country, store);
    // Loading comes before the edits, as it fills the dialog from the level and would overwrite a
    // name set earlier.
    dialog.LoadFromLevel();
    dialog.OnInitDialog();
    dialog.m_name = u"Nation";
    // The KEY command opens the property dialog and waits for its answer, so the answer is queued
    // first. The cast relies on that command opening a CLevelPropertyDlg.
    Runner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
      auto& property = static_cast<CLevelPropertyDlg&>(logic);
      // A script expression that puts "K" before the country, so that USA gets the key "KUSA",
      // which the test looks for in the built cube.
      property.m_value = u"\"K\" & {store}.{store_country}";
      property.m_valueType = u"Text";
    });
    ASSERT_TRUE(dialog.OnCommand(ID_ADD_KEY_PROPERTY));
    ASSERT_TRUE(dialog.OnOK());
    // OnOK only checks the input; the level changes when the dialog is stored back.
    dialog.StoreToLevel();
  }

  void FormatStoreSales() {
    CMeasure* sales = nullptr;
    for (const auto& measure : doc_->m_arrMeasures) {
      if (measure->m_strName == u"Store Sales") sales = measure.get();
    }
    // Guards the dialog below, as the loop leaves null when the sample has no measure of this
    // name.
    ASSERT_NE(sales, nullptr);
    CMeasureDlg dialog(sales);
    dialog.m_pDoc = doc_.get();
    dialog.LoadFromMeasure();
    dialog.OnInitDialog();
    // No decimals and no thousands separator, stored as "#!#0#n"; the cube's formatted value must
    // later show the same.
    dialog.m_digits = u"0";
    dialog.m_thousandsSeparator = 0;
    ASSERT_TRUE(dialog.OnOK());
    dialog.StoreToMeasure();
    EXPECT_EQ(sales->m_strFormat, u"#!#0#n");
  }

  // "([Store Sales] - [Store Cost]) / [Store Sales]" from the popup's measures and operators.
  void AddProfitShare() {
    // Held here and not yet part of the document while the dialog works on it; the array takes
    // ownership only after the dialog has stored its result.
    auto measure = std::make_unique<CMeasure>(kMeasureCalculated, doc_.get(), CString());
    CCalculatedMemberDlg dialog(measure.get());
    dialog.m_pDoc = doc_.get();
    dialog.LoadFromMeasure();
    dialog.OnInitDialog();
    dialog.m_name = u"Profit Share";
    const CPopupMenu menu = dialog.BuildArrowMenu();
    // The formula grows at the caret, so the calls must keep the order of the text. Only the
    // brackets ( and ) are typed; the square brackets and the blanks around the operators come
    // with the commands.
    dialog.GetOwnEdit().ReplaceSel(u"(");
    dialog.OnCommand(MenuId(menu, u"Store Sales"));
    dialog.OnCommand(MenuId(menu, u"-"));
    dialog.OnCommand(MenuId(menu, u"Store Cost"));
    dialog.GetOwnEdit().ReplaceSel(u")");
    dialog.OnCommand(MenuId(menu, u"/"));
    dialog.OnCommand(MenuId(menu, u"Store Sales"));
    // The text was built in the edit, so it is copied to the field that the dialog checks and
    // stores.
    dialog.m_formula = dialog.GetOwnEdit().GetText();
    EXPECT_EQ(dialog.m_formula, u"([Store Sales] - [Store Cost]) / [Store Sales]");
    ASSERT_TRUE(dialog.OnOK());
    dialog.StoreToMeasure();
    doc_->m_arrMeasures.Add(std::move(measure));
  }

  // USA picked from the fetched countries, and the first half of 1997; both join the year's group.
  void AddCriteria() {
    CQuery* query = doc_->m_arrQueries[0];
    // Linked before the table list is handed to the dialog, as the date criterion further down
    // needs this field.
    CField* the_date = LinkColumn(*doc_, u"time_by_day", u"the_year", u"the_date", kAdDate);
    // The dialog works on the query's own array, so the new criteria can be read from the query
    // below without a step that stores them.
    CFiltersDlg dialog(&query->m_criterias, QueryTables(query));
    dialog.m_pDoc = doc_.get();
    dialog.OnInitDialog();
    // Filled by the innermost function through a reference, and read once the calls have returned.
    std::vector<CString> offered;
    Runner().QueueAnswer(IDOK, [&offered](CDialogLogic& logic) {
      auto& filter = static_cast<CAddFilterDlg&>(logic);
      filter.m_operator = u"is one of";
      filter.UpdateValueControls();
      // Queued from inside the outer answer, just before OnDistinctValues opens the picker, so it
      // goes to the picker and not to the filter dialog.
      Runner().QueueAnswer(IDOK, [&offered](CDialogLogic& picker_logic) {
        auto& picker = static_cast<CFilterDistinctValuesDlg&>(picker_logic);
        offered = picker.GetValues();
        for (int value_idx = 0; value_idx < static_cast<int>(offered.size()); ++value_idx) {
          // Selected by its text rather than a fixed position; the check of the offered list below
          // covers the order.
          if (offered[value_idx] == u"USA") picker.m_selection = {value_idx};
        }
      });
      filter.OnDistinctValues();
      ASSERT_TRUE(filter.OnOK());
    });
    dialog.AddCriterionOnField(FindFoodMartField(*doc_, u"store", u"store_country"));
    // The fetch yields a country once, in alphabetical order, however many stores it has.
    EXPECT_EQ(offered, (std::vector<CString>{u"Canada", u"Mexico", u"USA"}));
    Runner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
      auto& date = static_cast<CFilterDateDlg&>(logic);
      date.m_operator = u"interval";
      date.UpdateEnabling();
      date.m_from = u"19970101";
      date.m_to = u"19970630";
    });
    dialog.AddCriterionOnField(the_date);
    // The sample brings one criterion, on the year, and the two added here follow it.
    ASSERT_EQ(query->m_criterias.GetSize(), 3);
    EXPECT_EQ(query->m_criterias[1]->m_strOperator, u"is one of");
    EXPECT_EQ(query->m_criterias[1]->m_strValue, u"USA");
    EXPECT_EQ(query->m_criterias[2]->m_strValue, u"19970101-19970630");
    // One shared group, which matches the conditions joined by AND in the SQL above.
    for (const auto& criteria : query->m_criterias) EXPECT_EQ(criteria->m_nGroup, 1);
  }

  // Members are destroyed in reverse order, so the document goes before the services it was given
  // and before the folder with its data.
  TempFolder data_;
  CDesignerServices services_;
  std::unique_ptr<CTarnwickDoc> doc_;
};

TEST_F(DialogsEndToEnd, EditedProjectBuildsTheFilteredCube) {
  RenameLevelAndAddKey();
  FormatStoreSales();
  AddProfitShare();
  AddCriteria();
  // The helpers' ASSERTs do not end this test, and building a cube from a half-edited project
  // would only hide the first failure.
  if (HasFailure()) return;

  ProgramHome home;
  ASSERT_EQ(home.BuildCube(*doc_), 102) << ReadBytes(home.folder.File("run.log")) << home.Output("tarnwick");

  const std::string connection = "PROVIDER=MSOLAP.2; DATA SOURCE=" + home.folder.File("sales.cub").ToUtf8();
  // The script prints three raw values, one formatted value and then a line for each member of
  // Nation, and the checks below rely on this order.
  std::ostringstream script;
  script << "Set cn = CreateObject(\"ADODB.Connection\")\r\n"
         << "cn.Open \"" << connection << "\"\r\n"
         << "Set cs = CreateObject(\"ADOMD.Cellset\")\r\n"
         << "cs.Open \"SELECT {[Measures].[Unit Sales],[Measures].[Store Sales],[Measures].[Profit Share]} ON COLUMNS "
            "FROM [sales]\", cn\r\n"
         << "WScript.Echo cs.Item(0).Value\r\n"
         << "WScript.Echo cs.Item(1).Value\r\n"
         << "WScript.Echo cs.Item(2).Value\r\n"
         << "WScript.Echo cs.Item(1).FormattedValue\r\n"
         << "Set cat = CreateObject(\"ADOMD.Catalog\")\r\n"
         << "cat.ActiveConnection = \"" << connection << "\"\r\n"
         << "Set nation = cat.CubeDefs(0).Dimensions(\"Store\").Hierarchies(0).Levels(\"Nation\")\r\n"
         << "For Each m In nation.Members\r\n"
         << "  WScript.Echo m.Name & \"=\" & m.Properties(\"MEMBER_KEY\").Value\r\n"
         << "Next\r\n";
  ASSERT_EQ(home.RunScript("cube", ".vbs", script.str()), 0) << home.Output("cube");
  // The data folder is passed as the argument, so SQLite reads the same CSV copies that the
  // project was made on.
  ASSERT_EQ(home.RunScript("totals", ".py", kSqliteTotals, {data_.Str()}), 0) << home.Output("totals");

  const auto cube = Lines(home.Output("cube"));
  const auto expected = Lines(home.Output("totals"));
  // Four echoed values and a single member: with the filter on USA, the other two countries must
  // not appear in the level.
  ASSERT_EQ(cube.size(), 5u) << home.Output("cube");
  ASSERT_EQ(expected.size(), 4u);
  EXPECT_NEAR(std::stod(cube[0]), std::stod(expected[0]), 1e-6);
  // Half a cent of tolerance, for sums of amounts added up by two different engines.
  EXPECT_NEAR(std::stod(cube[1]), std::stod(expected[1]), 0.005);
  // The share is printed with ten decimals, so its rounding stays well below this limit.
  EXPECT_NEAR(std::stod(cube[2]), std::stod(expected[2]), 1e-9);
  // Compared as text, because the format itself is under test here.
  EXPECT_EQ(cube[3], expected[3]);  // no decimals, no thousands separator
  EXPECT_EQ(cube[4], "USA=KUSA");   // the renamed level keys its members by the KEY property
}

}  // namespace
