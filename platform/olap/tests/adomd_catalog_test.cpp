// The catalog objects walked the way the parent-child pre-pass and the browser walk them.
#include "platform/olap/adomd_catalog.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/data/connection_string.h"
#include "platform/olap/olap_provider.h"
#include "platform/olap/tests/olap_test_support.h"
#include "platform/olap/text_table_source.h"

namespace pelmaris::olap {
namespace {

using core::Variant;
using testing::TempFolder;
using Names = std::vector<std::u16string>;

const std::filesystem::path kFoodMart = std::filesystem::path(PELMARIS_FOODMART_DIR);

// Property get or method call by name, as a script does it.
Variant Get(const Variant& object, std::u16string_view name, std::vector<Variant> args = {}) {
  core::Dispatch& target = *object.GetObject();
  core::DispId id = target.GetIdOfName(CString(name));
  EXPECT_NE(id, core::kDispIdUnknown) << ToUtf8(name);
  return target.Invoke(id, core::InvokeKind::PropertyGet, args);
}

std::u16string Str(const Variant& value) { return value.GetString().Str(); }

void ForEach(const Variant& collection, const std::function<void(const Variant&)>& body) {
  auto items = collection.GetObject()->NewEnum();
  ASSERT_NE(items, nullptr);
  Variant item;
  while (items->Next(item)) body(item);
}

std::shared_ptr<const Cube> Connect(std::u16string_view text) {
  return OpenOlapConnection(OlapConnectionSettings::From(data::ConnectionString::Parse(text)), OpenTextSource);
}

// The pre-pass over employee.csv: the data file and schema.ini of dimension 0, the
// temporary cube, and the dictionary BrowseMembers fills from the catalog.
class EmployeePrePass : public ::testing::Test {
 protected:
  void SetUp() override {
    employees_ = testing::ReadCsv(kFoodMart / "employee.csv");
    {
      testing::Utf16Writer data(folder_ / "cube_pc_0.txt");
      for (const auto& row : employees_.rows) {
        for (const char* column : {"full_name", "employee_id", "supervisor_id", "position_title"}) {
          data.WriteField(employees_.At(row, column));
        }
        data.Write("\r\n");
      }
      testing::Utf16Writer schema(folder_ / "schema.ini");
      schema.Write(
          "[cube_pc_0.txt]\r\nFormat=Delimited(;)\r\nColNameHeader=False\r\nMaxScanRows=25\r\nCharacterSet=UNICODE\r\n"
          "Col1=\"C_Employee_name\" Text\r\nCol2 =\"C_0_key\" Double\r\nCol3 =\"C_1_parent\" Double\r\n"
          "Col4 =\"C_2_Title\" Text\r\n");
    }
    std::u16string folder = FromUtf8(folder_.Path().string()) + u"/";
    connection_ =
        u"PROVIDER=MSOLAP.2; DATA SOURCE=" + folder + u"cube_pc_0.cub; SOURCE_DSN=\"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
        folder +
        u";Extended Properties=text\";  CreateCube=CREATE CUBE [cube_pc_0] ( DIMENSION [DIMPC] DIMENSION_STRUCTURE "
        u"PARENT_CHILD MEMBERS_WITH_DATA_IF NON_LEAF_MEMBERS_HIDDEN,LEVEL [Employee] ,PROPERTY [Title] TYPE Regular  "
        u"ROOT_MEMBER_IF ROOT_IF_PARENT_IS_BLANK_OR_SELF_OR_MISSING,MEASURE [MEASUREPC] FUNCTION COUNT TYPE DBTYPE_I4); "
        u" InsertInto=\"INSERT INTO [cube_pc_0]([DIMPC].NAME,[DIMPC].[key],[DIMPC].[parent],[DIMPC].[Title],"
        u"[MEASURES].MEASUREPC) SELECT Cube.[C_Employee_name],Cube.[C_0_key],Cube.[C_1_parent],Cube.[C_2_Title],"
        u"Cube.[C_Employee_name] FROM [cube_pc_0.txt] as Cube\"; ";
    Connect(connection_);
  }

  // What the script's BrowseMembers adds for one member and its descendants.
  void BrowseMembers(const Variant& member, int remaining, const std::u16string& parent_text) {
    std::u16string rest;
    for (int i = 1; i <= remaining; ++i) rest += u";\"\";\"\"";
    rest += u";";
    std::u16string key = Str(Get(Get(member, u"Properties", {Variant(u"MEMBER_KEY")}), u"Value"));
    EXPECT_EQ(Str(Get(Get(Get(member, u"Properties"), u"Item", {Variant(u"member_key")}), u"Value")), key);
    std::u16string text = parent_text + u"\"" + Str(Get(member, u"Name")) + u"\";\"" + key + u"\"";
    EXPECT_TRUE(dictionary_.emplace(key, text + rest).second) << "key twice: " << ToUtf8(key);
    ForEach(Get(member, u"Children"), [&](const Variant& child) { BrowseMembers(child, remaining - 1, text + u";"); });
  }

  // The script's walk: level names of DIMPC, and the dictionary filled from the first level.
  Names Walk(int* dimensions_seen);

  TempFolder folder_;
  testing::Csv employees_;
  std::u16string connection_;
  std::map<std::u16string, std::u16string> dictionary_;
};

Names EmployeePrePass::Walk(int* dimensions_seen) {
  auto catalog = NewCatalogObject();
  std::vector<Variant> put = {Variant(CString(connection_))};
  catalog->Invoke(catalog->GetIdOfName(u"ActiveConnection"), core::InvokeKind::PropertyPut, put);
  Variant cat(catalog);

  Names levels;
  ForEach(Get(cat, u"CubeDefs"), [&](const Variant& cubedef) {
    EXPECT_EQ(Str(Get(cubedef, u"Name")), u"cube_pc_0");
    ForEach(Get(cubedef, u"Dimensions"), [&](const Variant& dimension) {
      ++*dimensions_seen;
      if (Str(Get(dimension, u"Name")) != u"DIMPC") return;
      ForEach(Get(dimension, u"Hierarchies"), [&](const Variant& hierarchy) {
        Variant all_levels = Get(hierarchy, u"Levels");
        ForEach(all_levels, [&](const Variant& level) { levels.push_back(Str(Get(level, u"Name"))); });
        int count = Get(all_levels, u"Count").GetI4();
        ForEach(Get(Get(all_levels, u"Item", {Variant(0)}), u"Members"),
                [&](const Variant& member) { BrowseMembers(member, count - 1, u""); });
      });
    });
  });
  return levels;
}

TEST_F(EmployeePrePass, WalkGivesDepthLevelsKeysAndChildren) {
  int dimensions_seen = 0;
  Names levels = Walk(&dimensions_seen);
  EXPECT_EQ(dimensions_seen, 2);  // Measures and DIMPC

  // The same hierarchy computed from the CSV: supervisor chains, roots where the supervisor
  // is no employee.
  std::map<std::string, const testing::CsvRow*> by_id;
  for (const auto& row : employees_.rows) by_id[employees_.At(row, "employee_id")] = &row;
  std::map<std::u16string, std::vector<const testing::CsvRow*>> chain_of;
  std::size_t depth = 0;
  for (const auto& row : employees_.rows) {
    std::vector<const testing::CsvRow*> chain;
    for (const testing::CsvRow* at = &row; at;) {
      chain.insert(chain.begin(), at);
      auto up = by_id.find(employees_.At(*at, "supervisor_id"));
      at = up == by_id.end() || up->second == at ? nullptr : up->second;
    }
    depth = std::max(depth, chain.size());
    chain_of[FromUtf8(employees_.At(row, "employee_id"))] = chain;
  }
  ASSERT_GE(depth, 3u);
  ASSERT_EQ(levels.size(), depth);  // depth levels only, no All level
  EXPECT_EQ(levels.front(), u"Level 01");
  ASSERT_EQ(dictionary_.size(), employees_.rows.size());
  for (const auto& [key, chain] : chain_of) {
    SCOPED_TRACE(ToUtf8(key));
    std::u16string expected;
    for (const auto* row : chain) {
      if (!expected.empty()) expected += u";";
      expected += u"\"" + FromUtf8(employees_.At(*row, "full_name")) + u"\";\"" + FromUtf8(employees_.At(*row, "employee_id")) + u"\"";
    }
    for (std::size_t i = chain.size(); i < depth; ++i) expected += u";\"\";\"\"";
    EXPECT_EQ(dictionary_[key], expected + u";");
  }
}

// The main cube then takes the flattened levels: their clauses, NAME/KEY targets and columns
// as the walk gathers them, and each row writes the dictionary entry of its employee.
TEST_F(EmployeePrePass, MainCubeGetsTheFlattenedLevels) {
  int dimensions_seen = 0;
  Names levels = Walk(&dimensions_seen);
  std::u16string create_levels, insert_items, select_items;
  std::vector<std::u16string> columns;
  for (const auto& level : levels) {
    create_levels += u", LEVEL[" + level + u"]  HIDE_MEMBER_IF BLANK_NAME";
    insert_items += (insert_items.empty() ? u"" : u",") + std::u16string(u"[Employees].[") + level + u"].NAME, [Employees].[" + level + u"].KEY";
    select_items += (select_items.empty() ? u"" : u",") + std::u16string(u"Cube.[C0_") + level + u"_NAME],Cube.[C0_" + level + u"_KEY]";
    columns.push_back(u"\"C0_" + level + u"_NAME\" Text");
    columns.push_back(u"\"C0_" + level + u"_KEY\" Double");
  }
  double total_salary = 0;
  {
    testing::Utf16Writer data(folder_ / "cube.txt");
    for (const auto& row : employees_.rows) {
      data.Write(dictionary_.at(FromUtf8(employees_.At(row, "employee_id"))));
      data.WriteField(employees_.At(row, "salary"));
      data.Write("\r\n");
      total_salary += std::stod(employees_.At(row, "salary"));
    }
    testing::Utf16Writer schema(folder_ / "schema.ini");
    schema.Write("[cube.txt]\r\nFormat=Delimited(;)\r\nColNameHeader=False\r\nMaxScanRows=25\r\nCharacterSet=UNICODE\r\n");
    int number = 1;
    for (const auto& column : columns) schema.Write(u"Col" + FromUtf8(std::to_string(number++)) + u"=" + column + u"\r\n");
    schema.Write(u"Col" + FromUtf8(std::to_string(number)) + u"=\"C0_Salary\" Double\r\n");
  }
  std::u16string folder = FromUtf8(folder_.Path().string()) + u"/";
  auto cube = Connect(u"PROVIDER=MSOLAP.2; DATA SOURCE=" + folder + u"Staff.cub; SOURCE_DSN=\"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
                      folder + u";Extended Properties=text\";  CreateCube=CREATE CUBE [Staff] ( DIMENSION [Employees],LEVEL [All Employees] TYPE ALL " +
                      create_levels + u",MEASURE [Salary] FUNCTION SUM FORMAT '#,##0.00' TYPE DBTYPE_R8); InsertInto=\"INSERT INTO [Staff](" +
                      insert_items + u",Measures.[Salary]) SELECT " + select_items + u",Cube.[C0_Salary] FROM [cube.txt] as Cube\"; ");

  const Dimension& staff = cube->GetDimension(0);
  ASSERT_EQ(staff.LevelCount(), static_cast<int>(levels.size()) + 1);
  EXPECT_EQ(staff.GetLevel(1).name, u"Level 01");
  EXPECT_EQ(staff.MemberCount(), employees_.rows.size() + 1);  // blank deeper levels stay hidden
  MemberId derrick = staff.FindMemberByUniqueName(u"[Employees].[All Employees].[Sheri Nowmer].[Derrick Whelply]");
  ASSERT_NE(derrick, kNoMember);
  EXPECT_EQ(staff.MemberKey(derrick), u"2");
  AggregateRequest request;
  request.axes = {{0, {staff.AllMember(), staff.FindMemberByName(u"Sheri Nowmer")}}};
  request.measures = {0};
  AggregateResult result = cube->Aggregate(request);
  EXPECT_NEAR(result.Value(0, 0), total_salary, 0.005);
  EXPECT_NEAR(result.Value(1, 0), total_salary, 0.005);  // one root: everyone reports to Sheri
}

TEST(AdomdCatalog, BrowserWalkListsMeasuresAndAllLevels) {
  TempFolder folder;
  testing::VectorSource rows({u"country", u"city", u"units", u"cost"},
                             {{u"USA", u"Seattle", u"5", u"1"}, {u"Mexico", u"Acapulco", u"2", u"1"}});
  auto cube = testing::BuildAndOpen(
      folder,
      u"CREATE CUBE [Sales] ( DIMENSION [A]]B],LEVEL [All A]]B] TYPE ALL ,LEVEL [Country] ,LEVEL [City] ,DIMENSION [Flat]"
      u",LEVEL [Country] ,MEASURE [Units] FUNCTION SUM TYPE DBTYPE_R8,MEASURE [Cost] FUNCTION SUM TYPE DBTYPE_R8 HIDDEN"
      u",COMMAND (CREATE MEMBER [Sales].Measures.[Net] AS '[Measures].[Units]-[Measures].[Cost]'))",
      u"INSERT INTO [Sales]([A]]B].[Country],[A]]B].[City],[Flat].[Country],Measures.[Units],Measures.[Cost]) "
      u"SELECT country,city,country,units,cost FROM [t]",
      rows);
  Variant cat(NewCatalogObject(cube));
  Variant cubedef = Get(Get(cat, u"CubeDefs"), u"Item", {Variant(0)});
  Variant dimensions = Get(cubedef, u"Dimensions");
  ASSERT_EQ(Get(dimensions, u"Count").GetI4(), 3);

  Variant measures = Get(dimensions, u"Item", {Variant(0)});
  EXPECT_EQ(Str(Get(measures, u"Name")), u"Measures");
  Names measure_names;
  Variant measure_level = Get(Get(Get(Get(measures, u"Hierarchies"), u"Item", {Variant(0)}), u"Levels"), u"Item", {Variant(0)});
  ForEach(Get(measure_level, u"Members"), [&](const Variant& member) {
    measure_names.push_back(Str(Get(member, u"Name")) + u"=" + Str(Get(member, u"UniqueName")));
  });
  EXPECT_EQ(measure_names, (Names{u"Units=[Measures].[Units]", u"Net=[Measures].[Net]"}));  // hidden Cost left out

  Variant store = Get(dimensions, u"Item", {Variant(u"a]b")});
  EXPECT_EQ(Str(Get(store, u"UniqueName")), u"[A]]B]");
  Variant levels = Get(Get(Get(store, u"Hierarchies"), u"Item", {Variant(0)}), u"Levels");
  Names level_names;
  ForEach(levels, [&](const Variant& level) { level_names.push_back(Str(Get(level, u"Name"))); });
  EXPECT_EQ(level_names, (Names{u"(All)", u"Country", u"City"}));
  Variant all = Get(Get(Get(levels, u"Item", {Variant(0)}), u"Members"), u"Item", {Variant(0)});
  EXPECT_EQ(Str(Get(all, u"Name")), u"All A]B");
  EXPECT_EQ(Str(Get(all, u"UniqueName")), u"[A]]B].[All A]]B]");
  EXPECT_EQ(Get(all, u"Type").GetI4(), 2);
  EXPECT_EQ(Get(all, u"ChildCount").GetI4(), 2);
  Variant seattle = Get(Get(Get(Get(all, u"Children"), u"Item", {Variant(u"USA")}), u"Children"), u"Item", {Variant(0)});
  EXPECT_EQ(Str(Get(seattle, u"UniqueName")), u"[A]]B].[All A]]B].[USA].[Seattle]");
  EXPECT_EQ(Get(seattle, u"LevelDepth").GetI4(), 2);
  EXPECT_EQ(Str(Get(Get(seattle, u"Parent"), u"Name")), u"USA");
  EXPECT_TRUE(Get(all, u"Parent").IsNothing());

  // A dimension without an All level starts with its first level.
  Variant flat_levels = Get(Get(Get(Get(dimensions, u"Item", {Variant(2)}), u"Hierarchies"), u"Item", {Variant(0)}), u"Levels");
  EXPECT_EQ(Get(flat_levels, u"Count").GetI4(), 1);
  EXPECT_EQ(Get(Get(Get(flat_levels, u"Item", {Variant(0)}), u"Members"), u"Count").GetI4(), 2);

  EXPECT_THROW(Get(dimensions, u"Item", {Variant(3)}), core::DispatchError);
  EXPECT_THROW(Get(dimensions, u"Item", {Variant(u"Nope")}), core::DispatchError);
}

TEST(AdomdCatalog, ConnectionErrorsComeAsScriptErrors) {
  auto catalog = NewCatalogObject();
  EXPECT_THROW(Get(Variant(catalog), u"CubeDefs"), core::DispatchError);  // not connected yet
  std::vector<Variant> put = {Variant(u"Provider=MSOLAP.2;DATA SOURCE=/nonexistent/x.cub")};
  try {
    catalog->Invoke(catalog->GetIdOfName(u"ActiveConnection"), core::InvokeKind::PropertyPut, put);
    ADD_FAILURE() << "no error";
  } catch (const core::DispatchError& error) {
    EXPECT_NE(error.Description().ToUtf8().find("Cannot open the cube file /nonexistent/x.cub"), std::string::npos);
  }
}

}  // namespace
}  // namespace pelmaris::olap
