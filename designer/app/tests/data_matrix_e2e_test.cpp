// One dataset with what real data holds (letters whose UTF-16 units look like surrogates,
// quotes, LIKE wildcards, brackets, an emoji, fractions, dates with and without a time) built
// by the real `tarnwick /build` from every kind of source, each linked by its driver and by its
// data source name alone, in projects that record the server's name and date style as linking
// and filtering do and in projects that record neither, in the C locale and a comma-decimal
// one. A filter of patterns and date bounds applies; the cube's members and sums must be what
// the source's own SQL gives.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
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
  const char* sold;     // as SQLite's date functions write a date, or a date and time
};

// Around each bound of the date filter below: the bound's date, its midnight, and the
// second before or after.
const Row kRows[] = {
    {"\xC3\x98" "degaard", "10.25", "2024-01-31"},          {"\xC3\x98" "degaard", "0.5", "2024-01-31 00:00:01"},
    {"\xC3\x98" "LX", "100.00", "2024-02-15"},              {"\xC3\x98" "LY", "1.00", "2024-03-01"},
    {"\xC3\x99" "na", "2.5", "2024-02-29 23:59:59"},        {"\xC3\x9A" "lf", "0.125", "2024-03-31 00:00:00"},
    {"\xC3\x9B" "ber", "3.75", "2024-03-31 12:00:00"},      {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "7.5", "2024-05-01"},
    {"Zo\xC3\xAB", "1.1", "2024-04-30 23:59:59"},           {"O'Brien", "4.4", "2024-05-01 00:00:00"},
    {"a_b", "1000", "2023-12-01"},                         {"a%b", "5.5", "2024-03-15"},
    {"x]y", "6.25", "2024-06-01"},                         {"\xF0\x9F\x98\x80 Smile", "8.0", "2024-01-31 00:00:00"},
};

// The filter: three OR groups, each the three patterns and one date criterion. Each pattern
// leaves out exactly one product; read as a wildcard, its "_" or "%" would leave out others
// too (a%b begins with "a" and one character, Über contains "b"). Each date bound decides
// the rows at its edge.
struct Pattern {
  const char16_t* op;
  const char16_t* value;
};
const Pattern kPatterns[] = {{u"does not begin with", u"a_"}, {u"does not contain", u"%b"}, {u"does not end with", u"]y"}};
struct DateBound {
  const char16_t* op;
  const char16_t* range;
};
const DateBound kDateBounds[] = {
    {u"interval", u"20240301-20240331"}, {u"up to", u"20240131-20240131"}, {u"from", u"20240501-20240501"}};

// The same selection in the source's own SQL; `dates` is its date test with sold for the column.
std::string SourceWhere(const std::string& dates) {
  return " FROM sales WHERE product <> 'a_b' AND product <> 'a%b' AND product <> 'x]y' AND (" + dates + ")";
}
std::string SourceSql(const std::string& dates) {
  return "SELECT product, SUM(amount)" + SourceWhere(dates) + " GROUP BY product";
}
std::string SourceCountSql(const std::string& dates) { return "SELECT COUNT(*)" + SourceWhere(dates); }
const std::string kSqliteDates =
    "julianday(sold) <= julianday('2024-01-31') OR (julianday(sold) >= julianday('2024-03-01') AND "
    "julianday(sold) <= julianday('2024-03-31')) OR julianday(sold) >= julianday('2024-05-01')";
const std::string kServerDates =
    "sold <= DATE '2024-01-31' OR (sold >= DATE '2024-03-01' AND sold <= DATE '2024-03-31') OR sold >= DATE '2024-05-01'";
constexpr size_t kSelectedProducts = 6;

std::string SqlText(const std::string& text) {
  std::string quoted = "'";
  for (char ch : text) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
  return quoted + "'";
}

std::string InsertStatements(const std::string& create) {
  std::string sql = create + ";\n";
  for (const Row& row : kRows) {
    sql += "INSERT INTO sales (product, amount, sold) VALUES (" + SqlText(row.product) + ", " + row.amount + ", " +
           SqlText(row.sold) + ");\n";
  }
  return sql;
}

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

// Each row of the statement as its first column's text and its last column's number.
Members SqliteRows(const CString& database, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(database.ToUtf8().c_str(), &db);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
  Members members;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    members[reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))] =
        sqlite3_column_double(statement, sqlite3_column_count(statement) - 1);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return members;
}

// The count a one-number result printed.
std::string CountText(const std::string& printed) {
  std::string count;
  for (char ch : printed) {
    if (ch >= '0' && ch <= '9') count += ch;
  }
  return count;
}

// What the build logged of the rows it read ("total: 6 rows added"); small counts read the
// same in every locale.
std::string LoggedRows(const std::string& log) {
  const std::string prefix = "total: ";
  const size_t start = log.rfind(prefix);
  if (start == std::string::npos) return {};
  const size_t end = log.find(" rows added", start);
  return end == std::string::npos ? std::string() : log.substr(start + prefix.size(), end - start - prefix.size());
}

// Whether the filter keeps the row, as the source's own SQL decides it.
bool IsSelected(const Row& row) {
  const std::string product = row.product;
  if (product == "a_b" || product == "a%b" || product == "x]y") return false;
  const std::string sold = std::string(row.sold).size() == 10 ? std::string(row.sold) + " 00:00:00" : row.sold;
  return sold <= "2024-01-31 00:00:00" || (sold >= "2024-03-01 00:00:00" && sold <= "2024-03-31 00:00:00") ||
         sold >= "2024-05-01 00:00:00";
}

// What the file holds, summed as the filter leaves it: a text folder has no SQL of its own.
Members DatasetMembers() {
  Members members;
  for (const Row& row : kRows) {
    if (IsSelected(row)) members[row.product] += std::strtod(row.amount, nullptr);
  }
  return members;
}

std::string DatasetRows() { return std::to_string(std::count_if(std::begin(kRows), std::end(kRows), IsSelected)); }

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
  std::string rows;  // how many rows the source's own SQL selects
};

// recorded: the project names the server and keeps the date style, as linking and the filter
// dialog leave it; else it records neither, as an older project or another program does.
std::unique_ptr<CTarnwickDoc> MakeProject(const Source& source, const CString& folder, bool recorded) {
  auto doc = std::make_unique<CTarnwickDoc>();
  CQuery* query = AddQuery(*doc, u"Sales");
  CTable* table = AddTable(*query, u"sales", source.quote_style, source.kind);
  table->m_strConnectionString = source.connection;
  CField* product = AddField(*table, u"product", kAdVarChar);
  AddField(*table, u"amount", kAdDouble);
  CField* sold = AddField(*table, u"sold", kAdDate);
  if (source.kind == kSourceTextFiles) {
    table->m_arrSourceFiles.Add(folder + u"/sales]\u00D8.csv");
    table->m_nTextFormat = 1;
    table->m_strFieldDelimiter = u";";
    table->m_strCharacterSet = u"UTF-8";
    table->m_nColumnNamesInFirstLine = 1;
    if (recorded) table->m_nDateStyle = 6;  // as Jet's trials leave it
  } else if (recorded) {
    pelmaris::data::Connection connection;
    connection.Open(source.connection);
    RecordSourceDialect(*table, connection);
    CString message;
    doc->DetectDateLiteralStyle(table, message);  // SQLite's text dates find none
  }
  AddLevel(*AddDimension(*doc, u"Product"), u"Product", query, u"{sales}.{product}");
  AddMeasure(*doc, u"Amount", u"Sum", query, u"{sales}.{amount}");
  for (int group = 1; group <= 3; ++group) {
    for (const Pattern& pattern : kPatterns) AddCriterion(*query, product, pattern.op, pattern.value, group);
    const DateBound& bound = kDateBounds[group - 1];
    AddCriterion(*query, sold, bound.op, bound.range, group);
  }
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
  // SQLite: a database file; its dates are text as its date functions write them.
  const CString sqlite_file = home_.File("shop.db");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(sqlite_file.ToUtf8().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         InsertStatements("CREATE TABLE sales (product VARCHAR(40), amount NUMERIC(12,3), sold DATETIME)")
                             .c_str(),
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  // PostgreSQL and MariaDB: the same rows through their own clients.
  ASSERT_EQ(postgres_.Psql("postgres", "SET client_encoding TO 'UTF8';\n" +
                                           InsertStatements("CREATE TABLE sales (product varchar(40), amount "
                                                            "numeric(12,3), sold timestamp)")),
            0);
  ASSERT_NE(mariadb_.Sql(InsertStatements("CREATE TABLE sales (product varchar(40), amount decimal(12,3), sold datetime)") +
                         "SELECT 1;"),
            "");
  // A folder of text files: the file's name holds a bracket.
  std::string csv = "product;amount;sold\r\n";
  for (const Row& row : kRows) csv += std::string(row.product) + ";" + row.amount + ";" + row.sold + "\r\n";
  std::filesystem::create_directories(home_.Path() / "files");
  WriteBytes(home_.File("files") + u"/sales]\u00D8.csv", csv);

  const std::string pg_keys = "Servername=" + postgres_.Folder().string() + ";Port=" + std::to_string(postgres_.Port()) +
                              ";Database=postgres;";
  WriteBytes(odbc_ini_, "[shop_sqlite]\nDriver = SQLite3\nDatabase = " + sqlite_file.ToUtf8() +
                            "\n\n[shop_pg]\nDriver = PostgreSQL Unicode\nServername = " + postgres_.Folder().string() +
                            "\nPort = " + std::to_string(postgres_.Port()) +
                            "\nDatabase = postgres\n\n[shop_maria]\nDriver = MariaDB Unicode\nServer = 127.0.0.1\nPort = " +
                            std::to_string(mariadb_.Port()) + "\nDatabase = shop\n");

  const Members from_sqlite = SqliteRows(sqlite_file, SourceSql(kSqliteDates));
  const Members from_postgres = ParseMembers(postgres_.Query("postgres", SourceSql(kServerDates)));
  const Members from_mariadb = ParseMembers(mariadb_.Sql(SourceSql(kServerDates)));
  ASSERT_EQ(DatasetMembers().size(), kSelectedProducts);
  ExpectSameMembers(from_sqlite, DatasetMembers());
  ASSERT_EQ(from_postgres.size(), kSelectedProducts);
  ASSERT_EQ(from_mariadb.size(), kSelectedProducts);
  const Members sqlite_count = SqliteRows(sqlite_file, "SELECT '' AS rows, COUNT(*)" + SourceWhere(kSqliteDates));
  ASSERT_EQ(sqlite_count.size(), 1u);
  const std::string rows_sqlite = std::to_string(static_cast<int>(sqlite_count.begin()->second));
  const std::string rows_postgres = CountText(postgres_.Query("postgres", SourceCountSql(kServerDates)));
  const std::string rows_mariadb = CountText(mariadb_.Sql(SourceCountSql(kServerDates)));
  ASSERT_EQ(rows_sqlite, DatasetRows());
  ASSERT_EQ(rows_postgres, DatasetRows());
  ASSERT_EQ(rows_mariadb, DatasetRows());

  const std::vector<Source> sources = {
      {"SQLite by driver", kSourceDatabase, u"Provider=MSDASQL;Driver={SQLite3};Database=" + sqlite_file + u";", 0,
       from_sqlite, rows_sqlite},
      {"SQLite by data source name", kSourceDatabase, u"Provider=MSDASQL;DSN=shop_sqlite;", 0, from_sqlite, rows_sqlite},
      {"PostgreSQL by driver", kSourceDatabase,
       CString("Provider=MSDASQL;Driver={PostgreSQL Unicode};" + pg_keys + "UID=postgres;"), 0, from_postgres,
       rows_postgres},
      {"PostgreSQL by data source name", kSourceDatabase, u"Provider=MSDASQL;DSN=shop_pg;UID=postgres;", 0,
       from_postgres, rows_postgres},
      {"MariaDB by driver", kSourceDatabase, CString(mariadb_.DriverConnectionString()), 1, from_mariadb,
       rows_mariadb},
      {"MariaDB by data source name", kSourceDatabase, u"Provider=MSDASQL;DSN=shop_maria;UID=olap;PWD=s3cret;", 1,
       from_mariadb, rows_mariadb},
      {"text files", kSourceTextFiles,
       u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"\"\" + ###PATH### + \"\"\";Extended Properties=text;", 2,
       DatasetMembers(), DatasetRows()},
  };
  const Environment c_locale = {{u"LC_ALL", u"C.UTF-8"}, {u"LANG", u"C.UTF-8"}};
  for (const Source& source : sources) {
    for (const bool recorded : {true, false}) {
      for (const auto& [locale_name, locale] : {std::pair{"C.UTF-8", c_locale}, std::pair{"de_DE.UTF-8", german_}}) {
        SCOPED_TRACE(source.name + (recorded ? ", server and date style recorded," : ", nothing recorded,") + " in " +
                     locale_name);
        const CString project = home_.File("sales.cubproj");
        std::filesystem::remove(home_.File("sales.cub").ToUtf8());
        auto doc = MakeProject(source, home_.File("files"), recorded);
        SaveProjectFile(*doc, project);
        const CString log = home_.File("run.log");
        std::filesystem::remove(log.ToUtf8());
        const int exit_code = RunTarnwick(project, log, locale);
        if (exit_code != 102) {
          ADD_FAILURE() << "exit code " << exit_code << "\n" << ReadBytes(log);
          continue;
        }
        EXPECT_EQ(LoggedRows(ReadBytes(log)), source.rows) << ReadBytes(log);
        ExpectSameMembers(CubeMembers(home_, home_.File("sales.cub")), source.expected);
      }
    }
  }
}

}  // namespace
