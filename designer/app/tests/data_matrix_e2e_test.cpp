// One dataset with what real data holds (letters whose UTF-16 units look like surrogates,
// quotes, LIKE wildcards, brackets, an emoji, fractions) built by the real `tarnwick /build`
// from every kind of source, each linked by its driver and by its data source name alone, in
// the C locale and a comma-decimal one. The cube's members and sums must be the source's own.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/model/Criteria.h"
#include "designer/model/SourceDialect.h"
#include "platform/core/process.h"
#include "platform/core/tests/missing_peer.h"
#include "platform/data/connection.h"
#include "platform/data/tests/mariadb_server.h"
#include "platform/data/tests/postgres_server.h"
#include "samples/foodmart/foodmart_project.h"

namespace {

using pelmaris::data::testing::MariaDbServer;
using pelmaris::data::testing::PostgresServer;
using Members = std::map<std::string, double>;
using Environment = std::vector<std::pair<CString, CString>>;

struct Row {
  const char* product;  // UTF-8
  const char* amount;   // as SQL and the text file write it
};

const Row kRows[] = {
    {"\xC3\x98" "degaard", "10.25"}, {"\xC3\x98" "degaard", "0.5"}, {"\xC3\x98" "LX", "100.00"},
    {"\xC3\x98" "LY", "1.00"},       {"\xC3\x99" "na", "2.5"},       {"\xC3\x9A" "lf", "0.125"},
    {"\xC3\x9B" "ber", "3.75"},      {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "7.5"},
    {"Zo\xC3\xAB", "1.1"},           {"O'Brien", "4.4"},             {"a_b", "1000"},
    {"a%b", "5.5"},                  {"x]y", "6.25"},                {"\xF0\x9F\x98\x80 Smile", "8.0"},
};
// The filter: "does not begin with" a_ must leave a%b, whose second character a loose "_"
// would match too.
constexpr const char* kFilteredOut = "a_b";

std::string SqlText(const std::string& text) {
  std::string quoted = "'";
  for (char ch : text) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
  return quoted + "'";
}

std::string InsertStatements(const std::string& create) {
  std::string sql = create + ";\n";
  for (const Row& row : kRows) {
    sql += "INSERT INTO sales (product, amount) VALUES (" + SqlText(row.product) + ", " + row.amount + ");\n";
  }
  return sql;
}

const std::string kSourceSql = "SELECT product, SUM(amount) FROM sales WHERE product <> 'a_b' GROUP BY product";

// Tab-separated "member<TAB>number" lines.
Members ParseMembers(const std::string& printed) {
  Members members;
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t tab = line.rfind('\t');
    if (tab == std::string::npos) continue;
    members[line.substr(0, tab)] = std::strtod(line.c_str() + tab + 1, nullptr);
  }
  return members;
}

Members SqliteMembers(const CString& database) {
  sqlite3* db = nullptr;
  sqlite3_open(database.ToUtf8().c_str(), &db);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, kSourceSql.c_str(), -1, &statement, nullptr);
  Members members;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    members[reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))] = sqlite3_column_double(statement, 1);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return members;
}

// What the file holds, summed as the filter leaves it: a text folder has no SQL of its own.
Members DatasetMembers() {
  Members members;
  for (const Row& row : kRows) {
    if (std::string(row.product) != kFilteredOut) members[row.product] += std::strtod(row.amount, nullptr);
  }
  return members;
}

// Each member of the cube's Product level with its Amount, read by the script host's ADOMD.
Members CubeMembers(const TempFolder& folder, const CString& cube) {
  std::ostringstream script;
  script << "Set cn = CreateObject(\"ADODB.Connection\")\r\n"
         << "cn.Open \"PROVIDER=MSOLAP.2; DATA SOURCE=" << cube.ToUtf8() << "\"\r\n"
         << "Set cs = CreateObject(\"ADOMD.Cellset\")\r\n"
         << "cs.Open \"SELECT {[Measures].[Amount]} ON COLUMNS, {[Product].[Product].Members} ON ROWS FROM [sales]\", cn\r\n"
         << "For i = 0 To cs.Axes(1).Positions.Count - 1\r\n"
         << "  WScript.Echo cs.Axes(1).Positions(i).Members(0).Caption & Chr(9) & Round(cs.Item(i).Value * 1000)\r\n"
         << "Next\r\n";
  const auto [exit_code, output] = RunScript(folder, script.str());
  EXPECT_EQ(exit_code, 0) << output;
  Members members = ParseMembers(output);
  for (auto& [name, sum] : members) sum /= 1000;  // thousandths: whole numbers read the same in any locale
  return members;
}

void ExpectSameMembers(const Members& cube, const Members& source) {
  EXPECT_EQ(cube.size(), source.size());
  for (const auto& [name, sum] : source) {
    const auto found = cube.find(name);
    if (found == cube.end()) {
      ADD_FAILURE() << "the cube lacks the member " << name;
      continue;
    }
    EXPECT_NEAR(found->second, sum, 1e-9) << name;
  }
}

struct Source {
  std::string name;
  int32_t kind;
  CString connection;
  int quote_style;
  Members expected;
};

std::unique_ptr<CTarnwickDoc> MakeProject(const Source& source, const CString& folder) {
  auto doc = std::make_unique<CTarnwickDoc>();
  CQuery* query = AddQuery(*doc, u"Sales");
  CTable* table = AddTable(*query, u"sales", source.quote_style, source.kind);
  table->m_strConnectionString = source.connection;
  if (source.kind == kSourceTextFiles) {
    table->m_arrSourceFiles.Add(folder + u"/sales]\u00D8.csv");
    table->m_nTextFormat = 1;
    table->m_strFieldDelimiter = u";";
    table->m_strCharacterSet = u"UTF-8";
    table->m_nColumnNamesInFirstLine = 1;
  } else {
    // As linking does: the driver says what the server is.
    pelmaris::data::Connection connection;
    connection.Open(source.connection);
    RecordSourceDialect(*table, connection);
  }
  CField* product = AddField(*table, u"product", kAdVarChar);
  AddField(*table, u"amount", kAdDouble);
  AddLevel(*AddDimension(*doc, u"Product"), u"Product", query, u"{sales}.{product}");
  AddMeasure(*doc, u"Amount", u"Sum", query, u"{sales}.{amount}");
  auto filter = std::make_unique<CCriteria>();
  filter->m_pField = product;
  filter->m_strOperator = u"does not begin with";
  filter->m_strValue = u"a_";
  filter->m_nGroup = 1;
  query->m_criterias.Add(std::move(filter));
  return doc;
}

class DataMatrix : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HostHasAdomd()) PELMARIS_MISSING_PEER("the script host's ADOMD.Cellset");
    if (!PostgresServer::Available()) PELMARIS_MISSING_PEER(std::string("PostgreSQL server binaries in ") + PostgresServer::kBin);
    if (!MariaDbServer::Available()) PELMARIS_MISSING_PEER("mariadb-server and the MariaDB Unicode ODBC driver");
    german_ = GermanLocale(home_);
    if (german_.empty()) PELMARIS_MISSING_PEER("localedef able to compile de_DE.UTF-8");
    ASSERT_EQ(postgres_.Start(), "");
    ASSERT_EQ(mariadb_.Start(), "");
    // Data source names of the test's own, for this process and the programs it starts.
    odbc_ini_ = home_.File("odbc.ini");
    setenv("ODBCINI", odbc_ini_.ToUtf8().c_str(), 1);
  }
  void TearDown() override { unsetenv("ODBCINI"); }

  static bool HostHasAdomd() {
    TempFolder folder;
    return RunScript(folder, "Set o = CreateObject(\"ADOMD.Cellset\")\r\nWScript.Quit 7\r\n").first == 7;
  }

  int RunTarnwick(const CString& project, const CString& log, const Environment& locale) const {
    pelmaris::core::ProcessOptions options;
    options.argv = {CString(PELMARIS_BIN_DIR) + u"/tarnwick", u"/build", project, u"/log:" + log};
    options.environment = {{u"DISPLAY", u""},
                           {u"XDG_DATA_HOME", home_.File("data")},
                           {u"XDG_CONFIG_HOME", home_.File("config")},
                           {u"ODBCINI", odbc_ini_}};
    options.environment.insert(options.environment.end(), locale.begin(), locale.end());
    pelmaris::core::Process process;
    EXPECT_TRUE(process.Start(options));
    return process.Wait();
  }

  TempFolder home_;
  Environment german_;
  CString odbc_ini_;
  PostgresServer postgres_;
  MariaDbServer mariadb_;
};

TEST_F(DataMatrix, EverySourceBuildsTheSourcesOwnMembersInEveryLocale) {
  // SQLite: a database file.
  const CString sqlite_file = home_.File("shop.db");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(sqlite_file.ToUtf8().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, InsertStatements("CREATE TABLE sales (product VARCHAR(40), amount NUMERIC(12,3))").c_str(),
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  // PostgreSQL and MariaDB: the same rows through their own clients.
  ASSERT_EQ(postgres_.Psql("postgres", "SET client_encoding TO 'UTF8';\n" +
                                           InsertStatements("CREATE TABLE sales (product varchar(40), amount "
                                                            "numeric(12,3))")),
            0);
  ASSERT_NE(mariadb_.Sql(InsertStatements("CREATE TABLE sales (product varchar(40), amount decimal(12,3))") +
                         "SELECT 1;"),
            "");
  // A folder of text files: the file's name holds a bracket.
  std::string csv = "product;amount\r\n";
  for (const Row& row : kRows) csv += std::string(row.product) + ";" + row.amount + "\r\n";
  std::filesystem::create_directories(home_.Path() / "files");
  WriteBytes(home_.File("files") + u"/sales]\u00D8.csv", csv);

  const std::string pg_keys = "Servername=" + postgres_.Folder().string() + ";Port=" + std::to_string(postgres_.Port()) +
                              ";Database=postgres;";
  WriteBytes(odbc_ini_, "[shop_sqlite]\nDriver = SQLite3\nDatabase = " + sqlite_file.ToUtf8() +
                            "\n\n[shop_pg]\nDriver = PostgreSQL Unicode\nServername = " + postgres_.Folder().string() +
                            "\nPort = " + std::to_string(postgres_.Port()) +
                            "\nDatabase = postgres\n\n[shop_maria]\nDriver = MariaDB Unicode\nServer = 127.0.0.1\nPort = " +
                            std::to_string(mariadb_.Port()) + "\nDatabase = shop\n");

  const Members from_sqlite = SqliteMembers(sqlite_file);
  const Members from_postgres = ParseMembers(postgres_.Query("postgres", kSourceSql));
  const Members from_mariadb = ParseMembers(mariadb_.Sql(kSourceSql));
  ASSERT_EQ(from_sqlite.size(), DatasetMembers().size());
  ASSERT_EQ(from_postgres.size(), DatasetMembers().size());
  ASSERT_EQ(from_mariadb.size(), DatasetMembers().size());

  const std::vector<Source> sources = {
      {"SQLite by driver", kSourceDatabase, u"Provider=MSDASQL;Driver={SQLite3};Database=" + sqlite_file + u";", 0,
       from_sqlite},
      {"SQLite by data source name", kSourceDatabase, u"Provider=MSDASQL;DSN=shop_sqlite;", 0, from_sqlite},
      {"PostgreSQL by driver", kSourceDatabase,
       CString("Provider=MSDASQL;Driver={PostgreSQL Unicode};" + pg_keys + "UID=postgres;"), 0, from_postgres},
      {"PostgreSQL by data source name", kSourceDatabase, u"Provider=MSDASQL;DSN=shop_pg;UID=postgres;", 0,
       from_postgres},
      {"MariaDB by driver", kSourceDatabase, CString(mariadb_.DriverConnectionString()), 1, from_mariadb},
      {"MariaDB by data source name", kSourceDatabase, u"Provider=MSDASQL;DSN=shop_maria;UID=olap;PWD=s3cret;", 1,
       from_mariadb},
      {"text files", kSourceTextFiles,
       u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"\"\" + ###PATH### + \"\"\";Extended Properties=text;", 2,
       DatasetMembers()},
  };
  const Environment c_locale = {{u"LC_ALL", u"C.UTF-8"}, {u"LANG", u"C.UTF-8"}};
  for (const Source& source : sources) {
    for (const auto& [locale_name, locale] : {std::pair{"C.UTF-8", c_locale}, std::pair{"de_DE.UTF-8", german_}}) {
      SCOPED_TRACE(source.name + " in " + locale_name);
      const CString project = home_.File("sales.cubproj");
      std::filesystem::remove(home_.File("sales.cub").ToUtf8());
      auto doc = MakeProject(source, home_.File("files"));
      SaveProjectFile(*doc, project);
      const CString log = home_.File("run.log");
      const int exit_code = RunTarnwick(project, log, locale);
      if (exit_code != 102) {
        ADD_FAILURE() << "exit code " << exit_code << "\n" << ReadBytes(log);
        continue;
      }
      ExpectSameMembers(CubeMembers(home_, home_.File("sales.cub")), source.expected);
    }
  }
}

}  // namespace
