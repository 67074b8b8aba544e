// FoodMart linked through the link commands from PostgreSQL (a user data source with a
// password), SQLite, MariaDB and the CSV folder, built into a cube by the unattended build
// and read back through the script host: real servers, drivers, host and cube engine.
#include <fstream>

#include "designer/sources/DSNPropertySheet.h"
#include "designer/sources/DatabaseDlg.h"
#include "designer/sources/JoinPropertiesDlg.h"
#include "designer/sources/RefreshTableDlg.h"
#include "platform/data/tests/mariadb_server.h"
#include "designer/sources/tests/foodmart_tables.h"
#include "designer/sources/tests/sources_test_support.h"
#include "platform/core/program_folder.h"
#include "platform/data/connection_string.h"
#include "platform/core/tests/missing_peer.h"

namespace {

using pelmaris::core::GetHeadlessModalRunner;
using foodmart_tables::FindTable;
using foodmart_tables::FoodMartFolder;
using foodmart_tables::ForeignKey;
using foodmart_tables::kForeignKeys;
using foodmart_tables::kTables;
using foodmart_tables::LoadFoodMart;
using foodmart_tables::Names;
using foodmart_tables::QueueTickFoodMart;

// Each test brings the same six FoodMart tables into d.query from a different source, adds the
// same cube model and checks the totals, so a failure in one test only points at that source's
// link. The modal runner is shared by the tests: it is cleared before and after each one, because
// a leftover answer would be handed to the next test's first dialog.
class LinkEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(ScriptHost().ToUtf8())) PELMARIS_MISSING_PEER("no script host beside the tests");
    pelmaris::core::SetScriptHostPath(ScriptHost());
    GetHeadlessModalRunner().Clear();
  }
  void TearDown() override { GetHeadlessModalRunner().Clear(); }

  CTable* Table(const char* name) { return FindTable(*d.query, name); }
  void AddCubeModel() { foodmart_tables::AddCubeModel(d.doc, d.query); }
  void ExpectFoodMartTotals() { foodmart_tables::ExpectFoodMartTotals(d.doc, folder); }

  // Sorted, so that the expected lists do not depend on the order in which the tables were linked.
  std::vector<CString> DisplayNames() const {
    std::vector<CString> names;
    for (const auto& table : d.query->m_arrTables) names.push_back(table->m_strDisplayName);
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder folder;
  SourcesDoc d;
};

TEST_F(LinkEndToEnd, PostgresUserSourceWithKeysThenTheSchemaRenamed) {
  REQUIRE_POSTGRES(server);
  const CString admin = PostgresConnectionString(*server);
  // A finished run leaves its tables in shop, an interrupted one may leave them in retail, so both
  // go first. The tables are loaded through the admin connection, and SUPERUSER lets fm read them
  // without grants. The password holds a semicolon and a closing brace, which have a meaning of
  // their own in connection strings.
  RunStatements(admin, {u"DROP SCHEMA IF EXISTS retail CASCADE", u"DROP SCHEMA IF EXISTS shop CASCADE",
                        u"DROP ROLE IF EXISTS fm", u"CREATE ROLE fm LOGIN SUPERUSER PASSWORD 'f;m}1'"});
  LoadFoodMart(admin, "retail");
  // Only the server name and port are taken from this string; the user and password given here are
  // not used.
  const auto tcp = pelmaris::data::ConnectionString::Parse(server->TcpConnectionString("u", "p"));
  const std::string odbc_ini = folder.File("odbc.ini").ToUtf8();
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // the driver manager reads it. It names the user but no password, which leaves that to the
  // connect dialog.
  std::ofstream(odbc_ini) << "[foodmart]\nDriver=PostgreSQL Unicode\nServername=" << CString(tcp.GetOr(u"Servername")).ToUtf8()
                          << "\nPort=" << CString(tcp.GetOr(u"Port")).ToUtf8() << "\nDatabase=postgres\nUsername=fm\n";
  setenv("ODBCINI", odbc_ini.c_str(), 1);
  // Answers are used up in the order they are queued, which must match the order of the dialogs:
  // data source sheet, connect dialog, table chooser. Page 1 of the sheet is the user page.
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& sheet = dynamic_cast<CDSNPropertySheet&>(logic);
    sheet.m_nActivePage = 1;
    sheet.m_pageUser.m_nSelected = 0;
  });
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    dynamic_cast<CConnectDlg&>(logic).m_strPassword = u"f;m}1";
  });
  QueueTickFoodMart();
  d.doc.OnLinkOdbc();
  EXPECT_TRUE(Messages().empty()) << Messages()[0].ToUtf8();
  EXPECT_EQ(DisplayNames(), (std::vector<CString>{u"retail.customer", u"retail.product", u"retail.product_class",
                                                  u"retail.sales_fact_1997", u"retail.store", u"retail.time_by_day"}));
  ASSERT_EQ(d.query->m_arrRelations.GetSize(), 5);
  AddCubeModel();
  ExpectFoodMartTotals();

  // The schema renamed: the first table teaches the prefix, the others come preselected.
  RunStatements(admin, {u"ALTER SCHEMA retail RENAME TO shop"});
  std::vector<CString> suggestions;
  for (int table_idx = 0; table_idx < 6; ++table_idx) {
    // One answer is queued for each table. A dialog without a preselected row records an empty
    // string, which fails the prefix check below instead of indexing the rows with -1.
    GetHeadlessModalRunner().QueueAnswer(IDOK, [&suggestions](CDialogLogic& logic) {
      auto& dialog = dynamic_cast<CRefreshTableDlg&>(logic);
      suggestions.push_back(dialog.m_nSelectedRow < 0 ? CString() : dialog.m_rows[dialog.m_nSelectedRow].text);
    });
  }
  d.doc.RefreshTableDefinitions();
  ASSERT_EQ(suggestions.size(), 6u);
  for (const CString& suggestion : suggestions) EXPECT_EQ(suggestion.Left(5), u"shop.");
  // The stored source name separates schema and table with a line feed where the dialogs show a
  // dot.
  EXPECT_EQ(Table("store")->m_strSourceName, u"shop\nstore");
  EXPECT_EQ(d.query->m_arrRelations.GetSize(), 5);
  ExpectFoodMartTotals();
  // The environment outlives the fixture, so the variable is moved off this test's own file.
  setenv("ODBCINI", "/nonexistent/odbc.ini", 1);
}

TEST_F(LinkEndToEnd, SqliteFileThroughItsDriver) {
  const CString database = folder.File("foodmart.db");
  LoadFoodMart(SqliteConnectionString(database), "");
  QueueTickFoodMart();
  // The connection string is passed in directly, so the chooser is the one dialog to answer. The
  // result 1 says that the source was opened, not how many tables came in.
  ASSERT_EQ(d.doc.LinkTables(d.query, SqliteConnectionString(database)), 1);
  EXPECT_EQ(d.query->m_arrTables.GetSize(), 6);
  EXPECT_EQ(d.query->m_arrRelations.GetSize(), 5);
  AddCubeModel();
  ExpectFoodMartTotals();
}

TEST_F(LinkEndToEnd, MariaDbThroughItsDriver) {
  using pelmaris::data::testing::MariaDbServer;
  if (!MariaDbServer::Available()) PELMARIS_MISSING_PEER("mariadb-server or odbc-mariadb is not installed");
  MariaDbServer server;
  const std::string failure = server.Start();
  // Start returns an empty string on success and otherwise the reason, which this comparison
  // prints.
  ASSERT_EQ(failure, "");
  LoadFoodMart(CString(server.DriverConnectionString()), "");
  QueueTickFoodMart();
  ASSERT_EQ(d.doc.LinkTables(d.query, CString(server.DriverConnectionString())), 1);
  EXPECT_EQ(d.query->m_arrTables.GetSize(), 6);
  EXPECT_EQ(d.query->m_arrRelations.GetSize(), 5);
  AddCubeModel();
  ExpectFoodMartTotals();

  // Wildcards in a pattern filter's value are matched as they stand: "p%_T" finds one brand.
  RunStatements(CString(server.DriverConnectionString()), {u"UPDATE product SET brand_name='Tip%_Top' WHERE brand_name='Tip Top'"});
  auto criterion = std::make_unique<CCriteria>();
  criterion->m_pField = Table("product")->FindFieldByName(u"brand_name");
  criterion->m_strOperator = u"contains";
  // "Tip%_Top" contains this text literally. Read as LIKE wildcards it would also match a name
  // with a p and, at least one character later, a T, and the totals would differ.
  criterion->m_strValue = u"p%_T";
  criterion->m_nGroup = 1;
  d.query->m_criterias.Add(std::move(criterion));
  foodmart_tables::ExpectFoodMartTotals(d.doc, folder, "291", "713.21");
}

TEST_F(LinkEndToEnd, CsvFolderThroughOleDbWithJoinsMadeByHand) {
  for (const char* name : kTables) {
    std::filesystem::copy_file((FoodMartFolder() + u"/").ToUtf8() + name + ".csv", folder.Path() / (std::string(name) + ".csv"));
  }
  GetHeadlessModalRunner().QueueAnswer(IDOK, [this](CDialogLogic& logic) {
    dynamic_cast<CDatabaseDlg&>(logic).m_strConnection =
        u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder.Str() + u";Extended Properties=\"text;HDR=Yes;FMT=Delimited\";";
  });
  QueueTickFoodMart();
  d.doc.OnLinkOleDb();
  ASSERT_EQ(d.query->m_arrTables.GetSize(), 6) << (Messages().empty() ? "" : Messages()[0].ToUtf8());
  // CSV files declare no foreign keys, so linking finds no relations and the loop below makes them
  // through the join dialog.
  EXPECT_TRUE(d.query->m_arrRelations.IsEmpty());
  for (const ForeignKey& fk : kForeignKeys) {
    CJoinPropertiesDlg join(d.query);
    join.OnInitDialog();
    const auto index = [&join](const char* name) {
      for (size_t idx = 0; idx < join.m_arrTables.size(); ++idx) {
        if (Names(join.m_arrTables[idx]->m_strDisplayName, name)) return static_cast<int>(idx);
      }
      return -1;
    };
    const auto field = [](const std::vector<CField*>& fields, const char* name) {
      for (size_t idx = 0; idx < fields.size(); ++idx) {
        if (fields[idx]->m_strName == CString(name)) return static_cast<int>(idx);
      }
      return -1;
    };
    // The order matters: field indexes are positions in the dialog's field lists, so they are
    // looked up only after both tables are chosen and their change handlers have run.
    join.m_nTable = index(fk.table);
    join.OnSelchangeTable();
    join.m_nRelatedTable = index(fk.target);
    join.OnSelchangeRelatedTable();
    join.m_nField = field(join.m_arrFields, fk.column);
    join.m_nRelatedField = field(join.m_arrRelatedFields, fk.column);
    ASSERT_TRUE(join.OnOK()) << fk.table << "." << fk.column;
    // The dialog only hands back the two fields and the join type; the relation itself is added
    // here. The assertion above keeps a refused dialog from getting this far.
    d.doc.FindOrAddRelation(join.m_pField, join.m_pRelatedField)->m_nJoinType = join.m_nJoinType;
  }
  EXPECT_EQ(d.query->m_arrRelations.GetSize(), 5);
  AddCubeModel();
  ExpectFoodMartTotals();
}

}  // namespace
