// The FoodMart sales of 1997 built the way a cube script builds them: the test joins the
// CSVs, writes cube.txt (UTF-16) and schema.ini into a build folder, and opens an MSOLAP
// connection that carries the CREATE CUBE and INSERT INTO texts. SQLite computes the same
// figures from the same CSVs.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <fstream>

#include "platform/data/connection_string.h"
#include "platform/olap/olap_provider.h"
#include "platform/olap/olap_text.h"
#include "platform/olap/tests/foodmart_data.h"
#include "platform/olap/tests/olap_test_support.h"
#include "platform/olap/text_table_source.h"

namespace pelmaris::olap {
namespace {

using testing::TempFolder;
using Names = std::vector<std::u16string>;

using testing::CsvRow;
using testing::Utf16Writer;

constexpr std::u16string_view kCreateCube =
    u"CREATE CUBE [FoodMart] ( DIMENSION [Product],LEVEL [All Product] TYPE ALL ,LEVEL [Product Family]  "
    u"OPTIONS(SORTBYNAME),LEVEL [Product Department]  OPTIONS(SORTBYNAME),LEVEL [Product Category]  OPTIONS(SORTBYNAME)"
    u",DIMENSION [Store],LEVEL [All Store] TYPE ALL ,LEVEL [Store Country]  OPTIONS(SORTBYNAME),LEVEL [Store State]  "
    u"OPTIONS(SORTBYNAME),LEVEL [Store City]  OPTIONS(SORTBYNAME),DIMENSION [Time] TYPE TIME,LEVEL [All Time] TYPE ALL "
    u",LEVEL [Year] TYPE YEAR OPTIONS(SORTBYKEY),LEVEL [Quarter] TYPE QUARTER OPTIONS(SORTBYNAME),LEVEL [Month] TYPE "
    u"MONTH OPTIONS(SORTBYKEY),MEASURE [Unit Sales] FUNCTION SUM FORMAT '#,##0' TYPE DBTYPE_R8,MEASURE [Store Sales] "
    u"FUNCTION SUM FORMAT '#,##0.00' TYPE DBTYPE_R8,MEASURE [Store Cost] FUNCTION SUM FORMAT '#,##0.00' TYPE DBTYPE_R8"
    u",COMMAND (CREATE MEMBER [FoodMart].Measures.[Profit] AS '[Measures].[Store Sales]-[Measures].[Store Cost]', "
    u"FORMAT_STRING = '#,##0.00')); ";
constexpr std::u16string_view kInsertInto =
    u"INSERT INTO [FoodMart]([Product].[Product Family],[Product].[Product Department],[Product].[Product Category],"
    u"[Store].[Store Country],[Store].[Store State],[Store].[Store City],[Time].[Year],[Time].[Quarter],"
    u"[Time].[Month].NAME,[Time].[Month].[key],Measures.[Unit Sales],Measures.[Store Sales],Measures.[Store Cost]) "
    u"SELECT Cube.[C0_0_Product Family_name],Cube.[C0_1_Product Department_name],Cube.[C0_2_Product Category_name],"
    u"Cube.[C1_0_Store Country_name],Cube.[C1_1_Store State_name],Cube.[C1_2_Store City_name],Cube.[C2_0_Year_name],"
    u"Cube.[C2_1_Quarter_name],Cube.[C2_2_Month_name],Cube.[C2_2_0_key],Cube.[C0_Unit Sales],Cube.[C1_Store Sales],"
    u"Cube.[C2_Store Cost] FROM [cube.txt] as Cube";
const char* const kColumns[] = {
    "C0_0_Product Family_name Text", "C0_1_Product Department_name Text", "C0_2_Product Category_name Text",
    "C1_0_Store Country_name Text",  "C1_1_Store State_name Text",        "C1_2_Store City_name Text",
    "C2_0_Year_name Double",         "C2_1_Quarter_name Text",            "C2_2_Month_name Text",
    "C2_2_0_key Double",             "C0_Unit Sales Double",              "C1_Store Sales Double",
    "C2_Store Cost Double"};

void WriteBuildFolder(const std::filesystem::path& folder) {
  const testing::FoodMartCsvs csvs;
  Utf16Writer data(folder / "cube.txt");
  csvs.ForEachSale([&](const CsvRow& fact, const CsvRow& p, const CsvRow& s, const CsvRow& t) {
    for (const char* column : {"product_family", "product_department", "product_category"}) data.WriteField(csvs.product_class.At(p, column));
    for (const char* column : {"store_country", "store_state", "store_city"}) data.WriteField(csvs.store.At(s, column));
    for (const char* column : {"the_year", "quarter", "the_month", "month_of_year"}) data.WriteField(csvs.time.At(t, column));
    for (const char* column : {"unit_sales", "store_sales", "store_cost"}) data.WriteField(csvs.sales.At(fact, column));
    data.Write("\r\n");
  });
  Utf16Writer schema(folder / "schema.ini");
  schema.Write("[cube.txt]\r\nFormat=Delimited(;)\r\nColNameHeader=False\r\nMaxScanRows=25\r\nCharacterSet=UNICODE\r\n");
  int number = 1;
  for (const char* column : kColumns) {
    std::string text = column;
    std::size_t blank = text.rfind(' ');
    schema.Write("Col" + std::to_string(number++) + "=\"" + text.substr(0, blank) + "\"" + text.substr(blank) + "\r\n");
  }
}

std::u16string ConnectionText(const std::filesystem::path& cube, const std::filesystem::path& folder,
                              std::u16string_view create, std::u16string_view insert) {
  return u"PROVIDER=MSOLAP.2; DATA SOURCE=" + FromUtf8(cube.string()) +
         u"; SOURCE_DSN=\"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + FromUtf8(folder.string()) +
         u"/;Extended Properties=text\";  CreateCube=" + std::u16string(create) + u"; InsertInto=\"" +
         std::u16string(insert) + u"\"; ";
}

std::shared_ptr<const Cube> OpenConnection(std::u16string_view text) {
  return OpenOlapConnection(OlapConnectionSettings::From(data::ConnectionString::Parse(text)), OpenTextSource);
}

class FoodMartCube : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder();
    WriteBuildFolder(folder_->Path());
    cube_ = OpenConnection(ConnectionText(*folder_ / "FoodMart.cub", folder_->Path(), kCreateCube, kInsertInto));
    LoadSqlite();
  }
  static void TearDownTestSuite() {
    cube_.reset();
    sqlite3_close(db_);
    delete folder_;
  }

  static void LoadSqlite() {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    for (const char* name : {"store", "sales_fact_1997"}) testing::LoadSqliteTable(db_, name, testing::ReadFoodMartCsv(name));
  }

  // Rows of a query as text, columns joined by "|".
  static std::vector<std::string> Query(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    std::vector<std::string> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
        row += (i ? "|" : "") + std::string(text ? text : "");
      }
      rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
  }

  static const Dimension& Dim(std::u16string_view name) { return cube_->GetDimension(cube_->FindDimension(name)); }

  static TempFolder* folder_;
  static std::shared_ptr<const Cube> cube_;
  static sqlite3* db_;
};

TempFolder* FoodMartCube::folder_ = nullptr;
std::shared_ptr<const Cube> FoodMartCube::cube_;
sqlite3* FoodMartCube::db_ = nullptr;

TEST_F(FoodMartCube, TotalsOfUnitAndStoreSales) {
  AggregateRequest request;
  request.measures = {cube_->FindMeasure(u"Unit Sales"), cube_->FindMeasure(u"Store Sales")};
  AggregateResult total = cube_->Aggregate(request);
  EXPECT_DOUBLE_EQ(total.Value(0, 0), 266773);
  EXPECT_NEAR(total.Value(0, 1), 565238.13, 0.005);
  EXPECT_EQ(cube_->CalculatedMembers().at(0).name, u"Profit");
}

TEST_F(FoodMartCube, TimeLevelsRunInKeyOrder) {
  const Dimension& time = Dim(u"Time");
  auto names = [&](int depth) {
    Names out;
    for (MemberId id : time.GetLevel(depth).members) out.emplace_back(time.MemberName(id));
    return out;
  };
  EXPECT_EQ(names(1), (Names{u"1997"}));
  EXPECT_EQ(names(2), (Names{u"Q1", u"Q2", u"Q3", u"Q4"}));
  EXPECT_EQ(names(3), (Names{u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August",
                             u"September", u"October", u"November", u"December"}));
  MemberId july = time.FindMemberByUniqueName(u"[Time].[All Time].[1997].[Q3].[July]");
  ASSERT_NE(july, kNoMember);
  EXPECT_EQ(time.MemberKey(july), u"7");
}

TEST_F(FoodMartCube, StoreLevelsMatchSqlite) {
  const Dimension& store = Dim(u"Store");
  const std::string from = " FROM sales_fact_1997 f JOIN store s ON s.store_id = f.store_id";
  std::vector<std::string> counts = Query(
      "SELECT COUNT(DISTINCT store_country), COUNT(DISTINCT store_country||'/'||store_state), "
      "COUNT(DISTINCT store_country||'/'||store_state||'/'||store_city)" + from);
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(std::to_string(store.GetLevel(1).members.size()) + "|" + std::to_string(store.GetLevel(2).members.size()) +
                "|" + std::to_string(store.GetLevel(3).members.size()),
            counts[0]);

  // Unit sales per state, both sides in the same order.
  std::vector<std::string> expected = Query("SELECT store_state, CAST(SUM(unit_sales) AS INTEGER)" + from +
                                            " GROUP BY store_country, store_state ORDER BY store_country, store_state");
  ASSERT_GE(expected.size(), 3u);
  AggregateRequest request;
  request.axes = {{cube_->FindDimension(u"Store"), store.GetLevel(2).members}};
  request.measures = {cube_->FindMeasure(u"Unit Sales")};
  AggregateResult states = cube_->Aggregate(request);
  std::vector<std::string> actual;
  for (std::size_t cell = 0; cell < states.CellCount(); ++cell) {
    actual.push_back(ToUtf8(store.MemberName(store.GetLevel(2).members[cell])) + "|" +
                     std::to_string(static_cast<long long>(states.Value(cell, 0))));
  }
  EXPECT_EQ(actual, expected);
}

TEST_F(FoodMartCube, FailedBuildLeavesTheOldCubeFile) {
  const std::filesystem::path cube_file = *folder_ / "FoodMart.cub";
  auto read_all = [&] {
    std::ifstream in(cube_file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string before = read_all();
  std::u16string bad_insert(kInsertInto);
  bad_insert.replace(bad_insert.find(u"Cube.[C2_Store Cost]"), 20, u"Cube.[C9_Nothing]");
  struct Case {
    std::u16string create;
    std::u16string insert;
    std::string expected;
  };
  const Case cases[] = {
      {u"CREATE CUBE [FoodMart] ( DIMENSION", std::u16string(kInsertInto), "CREATE CUBE error at position"},
      {std::u16string(kCreateCube), bad_insert, "The column [C9_Nothing] of the SELECT list is not in [cube.txt]."},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.expected);
    try {
      OpenConnection(ConnectionText(cube_file, folder_->Path(), row.create, row.insert));
      ADD_FAILURE() << "no error";
    } catch (const CubeError& error) {
      EXPECT_NE(std::string(error.what()).find(row.expected), std::string::npos) << error.what();
    }
    EXPECT_EQ(read_all(), before);
  }
  // A source folder that is gone fails the same way.
  EXPECT_THROW(OpenConnection(ConnectionText(cube_file, *folder_ / "missing", kCreateCube, kInsertInto)), CubeError);
  EXPECT_EQ(read_all(), before);
  for (const auto& entry : std::filesystem::directory_iterator(folder_->Path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

}  // namespace
}  // namespace pelmaris::olap
