// The statements the designer's builders really produce for a text-file table, run on the
// text provider: the cube query with its filter, and the distinct-values statement.
#include <gtest/gtest.h>

#include "designer/cube_build/QuerySql.h"
#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/model/IdentifierQuoting.h"
#include "designer/model/SchemaIni.h"
#include "platform/core/clock.h"
#include "platform/data/connection.h"
#include "platform/data/ole_date.h"
#include "platform/data/tests/temp_folder.h"
#include "platform/data/tests/xls_writer.h"

namespace pelmaris::data {
namespace {

// sales.csv linked as Jet's trials leave it: grave accents and DATESERIAL literals.
class DesignerSqlTest : public ::testing::Test {
 protected:
  // Files go in before the model and the connection, as the statements are run against what is on
  // disk. The model repeats by hand what schema.ini says about the columns, so the names and types
  // in both have to be kept in step.
  DesignerSqlTest() {
    // The rows are chosen to catch filters out. The second has both kinds of quotation mark in its
    // name and an empty Amount, which is read as null. "10% off" and "100 off" part company only
    // if % is taken literally, since a wildcard would let 10% match both. The date 5/1/2004 has to
    // be read as 1 May, or the interval case from 1 to 3 May would lose that row.
    folder_.WriteBytes("sales.csv",
                       "Region;Amount;Day\r\n"
                       "North;10.5;2004-05-03\r\n"
                       "O'Neil \"Jr\";;2004-05-04\r\n"
                       "10% off;7;5/1/2004\r\n"
                       "100 off;2;2004-04-30\r\n");
    // The section name must equal the file name for the text driver to apply it. The declared
    // types make Amount compare as a number and Day as a date, and ColNameHeader keeps the first
    // line out of the data.
    folder_.WriteBytes("schema.ini",
                       "[sales.csv]\r\nFormat=Delimited(;)\r\nColNameHeader=True\r\nCharacterSet=ANSI\r\n"
                       "Col1=\"Region\" Text\r\nCol2=\"Amount\" Double\r\nCol3=\"Day\" DateTime\r\n");
    query_ = AddQuery(doc_, u"Q");
    table_ = AddTable(*query_, u"sales.csv", kQuoteGrave, kSourceTextFiles);
    // The text provider runs only this style of date literal; OnlyTheJetDateStyleRuns goes through
    // the others.
    table_->m_nDateStyle = 6;
    region_ = AddField(*table_, u"Region", 202);
    amount_ = AddField(*table_, u"Amount", kAdDouble);
    day_ = AddField(*table_, u"Day", kAdDate);
    // The level and the measure put Region and Amount into the cube query's column list. Day is
    // used by neither, so it appears in a statement only through a filter.
    AddLevel(*AddDimension(doc_, u"Region"), u"Region", query_, Ref(region_));
    AddMeasure(doc_, u"Amount", u"Sum", query_, Ref(amount_));
    connection_.Open(CString(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder_.text() +
                             u";Extended Properties=text"));
  }

  // Criteria with the same group number must all hold, while different groups are alternatives.
  // Calls add up until m_criterias.RemoveAll(), and the query takes ownership of each criterion.
  void Filter(CField* field, const CString& op, const CString& value, int group = 1) {
    auto criterion = std::make_unique<CCriteria>();
    criterion->m_pField = field;
    criterion->m_strOperator = op;
    criterion->m_strValue = value;
    criterion->m_nGroup = group;
    query_->m_criterias.Add(std::move(criterion));
  }

  // The cube query with the file name the cube script puts in for the placeholder.
  CString CubeQuery() {
    // The null last argument asks for the whole cube's columns and the filter, not for the reading
    // of a single dimension.
    CString sql = BuildQuerySql(doc_, query_, kStandardJoins, true, nullptr);
    // Left as it is, the placeholder would be taken for the name of a file, and the folder has
    // none of that name.
    sql.Replace(u"###FILENAME###", u"sales.csv");
    return sql;
  }

  // The distinct-values statement, made as the designer makes it.
  CString DistinctValuesQuery() {
    CString sql = u"SELECT DISTINCT " + QuoteIdentifier(table_->m_nQuoteStyle, region_->m_strName) + u" FROM [sales.csv]";
    const CString filter = query_->m_criterias.GetWhereClause();
    // The clause still holds field references in the model's own notation. The last argument turns
    // them into bare column names without a table prefix, which suits a FROM with one file. With
    // no criteria, WHERE has to be left out altogether.
    if (!filter.IsEmpty()) sql += u" WHERE " + ExpandFieldReferences(query_, filter, false, true);
    return sql;
  }

  // Neither statement has an ORDER BY, so the names are sorted here and expected lists must be
  // written in sorted order: "10% off" comes before "100 off" because % sorts before 0. Duplicates
  // are kept, so a row returned twice makes a comparison fail.
  std::vector<CString> Regions(const CString& sql) {
    auto rs = connection_.Execute(sql);
    std::vector<CString> regions;
    for (; !rs->IsEOF(); rs->MoveNext()) regions.push_back(rs->GetField(u"Region").Value().GetString());
    std::sort(regions.begin(), regions.end());
    return regions;
  }

  // Members are destroyed in reverse order, so the connection goes before the folder whose files
  // it reads.
  testing::TempFolder folder_;
  CTarnwickDoc doc_;
  CQuery* query_;
  CTable* table_;
  CField* region_;
  CField* amount_;
  CField* day_;
  Connection connection_;
};

TEST_F(DesignerSqlTest, FiltersOfEveryKindRunOnTheTextProvider) {
  // The moveable dates are worked out from the current day. Fixed at 4 May 2004, yesterday is
  // North's date and today is O'Neil's; under the real clock those cases would pick other rows.
  core::FixedClock clock = core::FixedClock::AtLocal(2004, 5, 4, 15, 0, 0);
  core::ScopedClock scoped(clock);
  struct Case {
    const char16_t* field;
    const char16_t* op;
    const char16_t* value;
    std::vector<CString> regions;
  };
  // Each expected list follows from the four rows. Amount greater than 5, for instance, keeps 10.5
  // and 7, drops 2, and also drops the null, which no comparison matches.
  const Case cases[] = {
      {u"Region", u"equals", u"O'Neil \"Jr\"", {u"O'Neil \"Jr\""}},
      {u"Region", u"contains", u"10%", {u"10% off"}},
      {u"Region", u"begins with", u"1", {u"10% off", u"100 off"}},
      {u"Region", u"does not end with", u"off", {u"North", u"O'Neil \"Jr\""}},
      {u"Region", u"is one of", u"North\r\n100 off", {u"100 off", u"North"}},
      {u"Amount", u"is greater than", u"5", {u"10% off", u"North"}},
      {u"Amount", u"is null", u"", {u"O'Neil \"Jr\""}},
      {u"Day", u"interval", u"20040501-20040503", {u"10% off", u"North"}},
      // Moveable dates: from yesterday up to today.
      {u"Day", u"interval", u"AAM00001-AAP00000", {u"North", u"O'Neil \"Jr\""}},
      {u"Day", u"up to", u"         CAM00001", {u"100 off"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.op).ToUtf8() + " " + CString(c.value).ToUtf8());
    // The cases share one fixture, and a criterion left over would be combined with the next one
    // in the same group.
    query_->m_criterias.RemoveAll();
    Filter(table_->FindFieldByName(c.field), c.op, c.value);
    // Both statements must find the same rows, and the failing SQL is printed with the mismatch.
    EXPECT_EQ(Regions(CubeQuery()), c.regions) << CubeQuery().ToUtf8();
    EXPECT_EQ(Regions(DistinctValuesQuery()), c.regions) << DistinctValuesQuery().ToUtf8();
  }
}

// Groups of criteria join with OR; the distinct-values form quotes the column with grave accents.
TEST_F(DesignerSqlTest, CriteriaGroupsAndPlainColumnSelect) {
  // Group 1 needs both of its conditions and gives North, whose Amount is 10.5. The O'Neil row has
  // no Amount and does not begin with N, so it can come in only through group 2.
  Filter(region_, u"begins with", u"N");
  Filter(amount_, u"is greater than", u"10");
  Filter(region_, u"contains", u"Jr", 2);
  EXPECT_EQ(Regions(CubeQuery()), (std::vector<CString>{u"North", u"O'Neil \"Jr\""}));
  EXPECT_EQ(Regions(DistinctValuesQuery()), (std::vector<CString>{u"North", u"O'Neil \"Jr\""}));
  // Four data rows; a count of five would mean that the header line was read as data.
  EXPECT_EQ(Regions(u"SELECT `Region` FROM [sales.csv]").size(), 4u);
}

// Only the DATESERIAL style runs here, as on Jet; the others fail with an error.
TEST_F(DesignerSqlTest, OnlyTheJetDateStyleRuns) {
  for (int style = 1; style <= 6; ++style) {
    SCOPED_TRACE(style);
    table_->m_nDateStyle = static_cast<uint16_t>(style);
    query_->m_criterias.RemoveAll();
    // The operator "from" uses the start as a lower limit only: the row of 4 May is expected
    // although the value ends on 3 May.
    Filter(day_, u"from", u"20040503-20040503");
    if (style == 6) {
      EXPECT_EQ(Regions(CubeQuery()), (std::vector<CString>{u"North", u"O'Neil \"Jr\""}));
    } else {
      EXPECT_THROW(Regions(CubeQuery()), _com_error) << CubeQuery().ToUtf8();
    }
  }
}

// Two sheets of a workbook joined by the query builder. An Excel table keeps the
// double-quote style of a new table when it is linked.
TEST(DesignerExcelSqlTest, JoinedSheetsInTheDoubleQuoteStyle) {
  testing::TempFolder folder;
  // Excel stores a date as a count of days, so adding 1 below gives 4 May.
  const double may3 = SerialFromParts({2004, 5, 3, 0, 0, 0});
  testing::XlsWriter::Write((folder.path() / "book.xls").string(),
                            {{u"Sales",
                              {{u"Region", u"Amount", u"Day"},
                               {u"North", 10.5, testing::XlsDate{may3}},
                               {u"South", 3.0, testing::XlsDate{may3 + 1}},
                               {u"West", 7.0, testing::XlsDate{may3}}}},
                             {u"Regions", {{u"Region", u"Manager"}, {u"North", u"Ann"}, {u"South", u"Bob"}}}});
  CTarnwickDoc doc;
  CQuery* query = AddQuery(doc, u"Q");
  // Jet exposes a worksheet as a table whose name is the sheet's name with a dollar sign at the
  // end.
  CTable* sales = AddTable(*query, u"Sales$", kQuoteDouble);
  CTable* regions = AddTable(*query, u"Regions$", kQuoteDouble);
  CField* sales_region = AddField(*sales, u"Region", 202);
  CField* amount = AddField(*sales, u"Amount", kAdDouble);
  CField* day = AddField(*sales, u"Day", kAdDate);
  CField* region = AddField(*regions, u"Region", 202);
  CField* manager = AddField(*regions, u"Manager", 202);
  sales->m_nDateStyle = 6;
  // West has no row in Regions, so the left join keeps it with a null Manager; an inner join would
  // lose it.
  Relate(*query, sales_region, region, kJoinLeft);
  AddLevel(*AddDimension(doc, u"Manager"), u"Manager", query, Ref(manager));
  AddMeasure(doc, u"Amount", u"Sum", query, Ref(amount));
  auto criterion = std::make_unique<CCriteria>();
  criterion->m_pField = day;
  criterion->m_strOperator = u"from";
  // Every sale is dated 3 May or later, so this filter removes nothing. It is there to have a date
  // literal run inside a joined statement.
  criterion->m_strValue = u"20040503-20040503";
  criterion->m_nGroup = 1;
  query->m_criterias.Add(std::move(criterion));
  const CString sql = BuildQuerySql(doc, query, kStandardJoins, true, nullptr);

  Connection connection;
  // The Extended Properties value contains a semicolon itself and therefore needs its own
  // quotation marks. HDR=Yes takes the first row of each sheet as column names.
  connection.Open(CString(u"Provider=Microsoft.Jet.OLEDB.4.0;Extended Properties=\"Excel 8.0;HDR=Yes\";Data Source=" +
                          folder.text() + u"/book.xls;"));
  auto rs = connection.Execute(sql);
  std::vector<std::pair<CString, double>> rows;
  for (; !rs->IsEOF(); rs->MoveNext()) {
    // Columns are read by position, Amount at 0 and Manager at 1, in the order in which their
    // tables were added to the query.
    const auto& name = rs->GetField(1).Value();
    rows.emplace_back(name.IsNull() ? CString(u"(none)") : name.GetString(), rs->GetField(0).Value().GetR8());
  }
  std::sort(rows.begin(), rows.end());
  const std::vector<std::pair<CString, double>> expected = {{u"(none)", 7.0}, {u"Ann", 10.5}, {u"Bob", 3.0}};
  EXPECT_EQ(rows, expected) << sql.ToUtf8();
}

// A text-file table as the cube script meets it: schema.ini written by the model's script lines
// through the script host (a quotation mark in a name doubled), then pattern filters whose
// values hold wildcards or a backslash, matched as they stand.
TEST(DesignerTextTableTest, SchemaLinesAndPatternsRunOnTheTextProvider) {
  ::TempFolder folder;
  // The file has no header line, so the column names can come only from schema.ini. The paths are
  // in pairs: c:x would be confused with c:\x if the backslash were dropped as an escape, and ab
  // with a%b if % were a wildcard.
  WriteBytes(folder.File("data.csv"), "c:\\x;1\r\nc:x;2\r\na%b;3\r\nab;4\r\n");
  CTarnwickDoc doc;
  CQuery* query = AddQuery(doc, u"Q");
  CTable* table = AddTable(*query, u"data.csv", kQuoteGrave, kSourceTextFiles);
  table->m_nTextFormat = 1;
  table->m_strFieldDelimiter = u";";
  CField* path = AddField(*table, u"Path", 202);
  CField* quoted = AddField(*table, u"Say \"hi\"", kAdDouble);
  AddLevel(*AddDimension(doc, u"Path"), u"Path", query, Ref(path));
  AddMeasure(doc, u"Said", u"Sum", query, Ref(quoted));

  CStringArray lines;
  // The script creates fso ahead of the generated lines. Folder and file name are passed below as
  // script expressions, which is why their text includes quotation marks.
  lines.Add(u"Set fso = CreateObject(\"Scripting.FileSystemObject\")");
  AppendSchemaIniScript(u"", table, lines, u"\"" + folder.Str() + u"\"", u"\"data.csv\"");
  std::string script;
  for (const CString& line : lines) script += line.ToUtf8() + "\r\n";
  const auto [exit_code, output] = RunScript(folder, script);
  // Stops the test here, because without a written schema.ini the later checks would mean nothing.
  ASSERT_EQ(exit_code, 0) << output;

  Connection connection;
  connection.Open(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder.Str() + u";Extended Properties=text");
  auto all = connection.Execute(u"SELECT * FROM [data.csv]");
  ASSERT_EQ(all->FieldCount(), 2);
  // The mark doubled for the script must come back single in the column's name.
  EXPECT_EQ(all->GetField(1).Name(), u"Say \"hi\"");

  struct Case {
    const char16_t* op;
    const char16_t* value;
    std::vector<CString> paths;
  };
  // Read as wildcards, these values would give other rows: a% would also match ab, % would leave
  // nothing for "does not contain", and _ would match every path instead of none.
  const Case cases[] = {
      {u"contains", u"c:\\x", {u"c:\\x"}},
      {u"begins with", u"a%", {u"a%b"}},
      {u"does not contain", u"%", {u"ab", u"c:\\x", u"c:x"}},
      {u"ends with", u"_", {}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(CString(each.op).ToUtf8() + " " + CString(each.value).ToUtf8());
    query->m_criterias.RemoveAll();
    auto criterion = std::make_unique<CCriteria>();
    criterion->m_pField = path;
    criterion->m_strOperator = each.op;
    criterion->m_strValue = each.value;
    criterion->m_nGroup = 1;
    query->m_criterias.Add(std::move(criterion));
    CString sql = BuildQuerySql(doc, query, kStandardJoins, true, nullptr);
    sql.Replace(u"###FILENAME###", u"data.csv");
    auto rows = connection.Execute(sql);
    std::vector<CString> paths;
    for (; !rows->IsEOF(); rows->MoveNext()) paths.push_back(rows->GetField(u"Path").Value().GetString());
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, each.paths) << sql.ToUtf8();
  }
}

}  // namespace
}  // namespace pelmaris::data
