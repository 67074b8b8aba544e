// Scripts run by the real script host against real files and a real SQLite database.
#include "platform/data/script_objects.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/data/connection.h"
#include "platform/data/tests/temp_folder.h"
#include "platform/script/host.h"

namespace pelmaris::data {
namespace {

class ScriptObjectsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterScriptObjects();
  }

  // Runs a script with FOLDER set to the test's folder; returns what it echoed.
  std::u16string Run(const std::u16string& body, int expected_exit = 0) {
    script::StringHost host;
    script::RunOptions options;
    options.script_path = u"test.vbs";
    const std::u16string text = u"Const FOLDER = \"" + folder_.text() + u"\"\r\n" + body;
    const auto result = script::RunScript(text, host, options);
    EXPECT_EQ(result.exit_code, expected_exit) << host.err.ToUtf8();
    last_error_ = host.err.Str();
    return host.out.Str();
  }

  testing::TempFolder folder_;
  std::u16string last_error_;
};

TEST_F(ScriptObjectsTest, LoopsACsvFolderAndASqliteDatabase) {
  folder_.WriteBytes("sales.csv", "Region,Amount\r\nNorth,10.5\r\nSouth,\r\n");
  Connection setup;
  setup.Open(CString(u"Provider=MSDASQL;Driver={SQLite3};Database=" + folder_.text() + u"/shop.db;"));
  setup.Execute(u"CREATE TABLE t (id INTEGER, name VARCHAR(10))");
  setup.Execute(u"INSERT INTO t VALUES (1, 'Ann')");
  setup.Close();
  const auto out = Run(
      u"Dim oConn, oRs, i, line\r\n"
      u"Set oConn = CreateObject(\"ADODB.Connection\")\r\n"
      u"oConn.Open \"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"\"\" & FOLDER & \"\"\";Extended Properties=text;\", \"\", \"\"\r\n"
      u"Set oRs = oConn.Execute(\"SELECT [Region],[Amount] FROM [sales.csv]\")\r\n"
      u"WScript.Echo oRs.Fields.Count & \" \" & oRs.Fields(1).Name & \" \" & oRs.Fields(1).Type & \" \" & oRs.Source\r\n"
      u"Do While Not oRs.EOF\r\n"
      u"  line = \"\"\r\n"
      u"  For i = 0 To oRs.Fields.Count - 1\r\n"
      u"    line = line & TypeName(oRs(i).Value) & \":\" & oRs(i).Value & \";\"\r\n"
      u"  Next\r\n"
      u"  WScript.Echo line\r\n"
      u"  oRs.MoveNext\r\n"
      u"Loop\r\n"
      u"oRs.Close\r\n"
      u"oConn.Close\r\n"
      u"oConn.Open \"Provider=MSDASQL;Driver={SQLite3};Database=\" & FOLDER & \"/shop.db;\"\r\n"
      u"Set oRs = oConn.OpenSchema(20, Array(Empty, Empty, Empty, \"TABLE\"))\r\n"
      u"WScript.Echo oRs(\"TABLE_NAME\") & \" \" & oRs(\"TABLE_TYPE\")\r\n"
      u"Set oRs = CreateObject(\"ADODB.Recordset\")\r\n"
      u"oRs.Open \"select id, name from t\", oConn\r\n"
      u"WScript.Echo oRs(\"name\") & \" \" & TypeName(oRs(\"id\").Value)\r\n");
  EXPECT_EQ(out,
            u"2 Amount 5 SELECT [Region],[Amount] FROM [sales.csv]\r\n"
            u"String:North;Double:10.5;\r\n"
            u"String:South;Null:;\r\n"
            u"t TABLE\r\n"
            u"Ann Long\r\n");
}

// Field objects are reused between calls: one kept across MoveNext, or asked for again after
// the recordset was reopened with other columns, must show the current row and columns.
TEST_F(ScriptObjectsTest, FieldObjectsFollowTheCurrentRow) {
  folder_.WriteBytes("t.csv", "id,name\r\n1,Ann\r\n2,Bob\r\n");
  const auto out = Run(
      u"Dim c, rs, f, byName\r\n"
      u"Set c = CreateObject(\"ADODB.Connection\")\r\n"
      u"c.Open \"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\" & FOLDER & \";Extended Properties=text\"\r\n"
      u"Set rs = CreateObject(\"ADODB.Recordset\")\r\n"
      u"rs.Open \"SELECT id, name FROM [t.csv] ORDER BY id\", c\r\n"
      u"Set f = rs(1) : Set byName = rs.Fields(\"id\")\r\n"
      u"Do While Not rs.EOF\r\n"
      u"  WScript.Echo f.Value & \" \" & byName & \" \" & rs(1).Value\r\n"
      u"  rs.MoveNext\r\n"
      u"Loop\r\n"
      u"rs.Close\r\n"
      u"rs.Open \"SELECT name FROM [t.csv] ORDER BY id DESC\", c\r\n"
      u"WScript.Echo rs(0).Name & \" \" & rs(0) & \" \" & rs.Fields.Count\r\n"
      u"On Error Resume Next\r\n"
      u"WScript.Echo rs(1).Value\r\n"
      u"WScript.Echo Hex(Err.Number)\r\n");
  EXPECT_EQ(out, u"Ann 1 Ann\r\nBob 2 Bob\r\nname Bob 1\r\n800A0CC1\r\n");
}

// rs(key).Value is read without the field object: it answers as the field object does, its
// errors included, for every kind of key and past the last row.
TEST_F(ScriptObjectsTest, FieldValuesReadAsTheFieldObjectsGiveThem) {
  folder_.WriteBytes("t.csv", "id,name\r\n1,Ann\r\n");
  const auto out = Run(
      u"Dim c, rs, keys, k\r\n"
      u"Set c = CreateObject(\"ADODB.Connection\")\r\n"
      u"c.Open \"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\" & FOLDER & \";Extended Properties=text\"\r\n"
      u"Set rs = c.Execute(\"SELECT id, name FROM [t.csv]\")\r\n"
      u"Function Direct(k)\r\n"
      u"  On Error Resume Next\r\n"
      u"  Direct = rs(k).Value\r\n"
      u"  If Err.Number <> 0 Then Direct = Hex(Err.Number) & \" \" & Err.Description & \" \" & Err.Source\r\n"
      u"End Function\r\n"
      u"Function ThroughField(k)\r\n"
      u"  On Error Resume Next\r\n"
      u"  ThroughField = rs.Fields.Item(k).Value\r\n"
      u"  If Err.Number <> 0 Then ThroughField = Hex(Err.Number) & \" \" & Err.Description & \" \" & Err.Source\r\n"
      u"End Function\r\n"
      u"keys = Array(0, \"NAME\", 1.4, 5, \"nope\")\r\n"
      u"For Each k In keys : WScript.Echo Direct(k) & \" | \" & ThroughField(k) : Next\r\n"
      u"WScript.Echo TypeName(rs(0).Value) & \" \" & rs(\"name\").Value\r\n"
      // A key whose default value drops the recordset's variable while the item is looked up:
      // the call keeps the recordset it was made on, also when that variable held its last
      // reference.
      u"Class DropsRecordset : Public Default Property Get V : Set rs = Nothing : V = 1 : End Property : End Class\r\n"
      u"Function ApartValue(k)\r\n"
      u"  On Error Resume Next\r\n"
      u"  ApartValue = (rs(k)).Value\r\n"
      u"  If Err.Number <> 0 Then ApartValue = Hex(Err.Number) & \" \" & Err.Description & \" \" & Err.Source\r\n"
      u"End Function\r\n"
      u"Dim held, text : Set held = rs\r\n"
      u"text = Direct(New DropsRecordset) & \" \" & TypeName(rs) : Set rs = held\r\n"
      u"WScript.Echo text & \" | \" & ThroughField(New DropsRecordset) & \" \" & TypeName(rs) : Set rs = held : Set held = Nothing\r\n"
      u"text = Direct(New DropsRecordset) & \" \" & TypeName(rs)\r\n"
      u"Set rs = c.Execute(\"SELECT id, name FROM [t.csv]\")\r\n"
      u"WScript.Echo text & \" | \" & ApartValue(New DropsRecordset) & \" \" & TypeName(rs)\r\n"
      u"Set rs = c.Execute(\"SELECT id, name FROM [t.csv]\")\r\n"
      u"rs.MoveNext\r\n"
      u"WScript.Echo Direct(0) & \" | \" & ThroughField(0)\r\n"
      u"rs.Close\r\n"
      u"WScript.Echo Direct(0) & \" | \" & ThroughField(0)\r\n");
  const std::u16string no_item = u"800A0CC1 Item cannot be found in the collection corresponding to the requested name or ordinal. ADODB.Fields";
  const std::u16string no_row =
      u"800A0BCD Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current "
      u"record. ADODB.Field";
  const std::u16string closed = u"800A0E78 Operation is not allowed when the object is closed. ADODB.Fields";
  EXPECT_EQ(out, u"1 | 1\r\nAnn | Ann\r\nAnn | Ann\r\n" + no_item + u" | " + no_item + u"\r\n" + no_item + u" | " + no_item +
                     u"\r\nLong Ann\r\nAnn Nothing | Ann Nothing\r\nAnn Nothing | Ann Nothing\r\n" + no_row + u" | " + no_row + u"\r\n" + closed + u" | " + closed + u"\r\n");
}

TEST_F(ScriptObjectsTest, StreamAndCatalog) {
  folder_.WriteBytes("a.csv", "x,y\r\n1,2\r\n");  // page.txt, written below, is the second table
  const auto out = Run(
      u"Dim s, c, cat\r\n"
      u"Set s = CreateObject(\"ADODB.Stream\")\r\n"
      u"s.Open : s.Type = 2 : s.Charset = \"utf-8\"\r\n"
      u"s.WriteText \"caf\" & ChrW(233), 1\r\n"
      u"s.WriteText \"end\", 0\r\n"
      u"s.SaveToFile FOLDER & \"\\page.txt\", 2\r\n"
      u"s.Close\r\n"
      u"Set s = CreateObject(\"ADODB.Stream\")\r\n"
      u"s.Type = 2 : s.Charset = \"UTF-8\" : s.Open\r\n"
      u"s.LoadFromFile FOLDER & \"/page.txt\"\r\n"
      u"Do While Not s.EOS\r\n"
      u"  WScript.Echo \"[\" & s.ReadText(-2) & \"]\"\r\n"
      u"Loop\r\n"
      u"Set c = CreateObject(\"ADODB.Connection\")\r\n"
      u"c.Open \"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\" & FOLDER & \";Extended Properties=text\"\r\n"
      u"Set cat = CreateObject(\"ADOX.Catalog\")\r\n"
      u"Set cat.ActiveConnection = c\r\n"
      u"WScript.Echo cat.Tables.Count & \" \" & cat.Tables(0).Name & \" \" & cat.Tables(0).Type & \" \" & "
      u"cat.Tables(0).Columns(1).Name & \" \" & cat.Tables(0).Columns(1).Type\r\n");
  EXPECT_EQ(out, u"[caf\u00e9]\r\n[end]\r\n2 a#csv TABLE y 3\r\n");
}

TEST_F(ScriptObjectsTest, ErrorsReachTheScript) {
  const auto out = Run(
      u"Dim c\r\n"
      u"Set c = CreateObject(\"ADODB.Connection\")\r\n"
      u"On Error Resume Next\r\n"
      u"c.Open \"Provider=Nobody;Password=hush\"\r\n"
      u"WScript.Echo Hex(Err.Number) & \" \" & Err.Description & \" \" & Err.Source\r\n"
      u"Err.Clear\r\n"
      u"c.Execute \"select 1\"\r\n"
      u"WScript.Echo Hex(Err.Number)\r\n"
      u"On Error Goto 0\r\n"
      u"c.Open \"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/no/where;Extended Properties=text\"\r\n",
      script::kExitRuntimeError);
  EXPECT_EQ(out,
            u"800A0E7A Provider cannot be found. It may not be properly installed. ADODB.Connection\r\n"
            u"800A0E78\r\n");
  EXPECT_NE(last_error_.find(u"'/no/where' is not a valid path."), std::u16string::npos);
}

// SQLite keeps dates as text: a bound date is written as its own date functions write them, so
// rows they wrote are found by it. The collection behaves as ADO's.
TEST_F(ScriptObjectsTest, CommandParametersMeetSqlitesOwnDates) {
  const auto out = Run(
      u"Dim c, cmd, p, names\r\n"
      u"Set c = CreateObject(\"ADODB.Connection\")\r\n"
      u"c.Open \"Provider=MSDASQL;Driver={SQLite3};Database=\" & FOLDER & \"/dates.db;\"\r\n"
      u"c.Execute \"CREATE TABLE o (id integer, d timestamp, day date)\"\r\n"
      u"c.Execute \"INSERT INTO o VALUES (1, datetime('2026-12-17 10:30:05'), date('2026-12-17'))\"\r\n"
      u"Set cmd = CreateObject(\"ADODB.Command\")\r\n"
      u"Set cmd.ActiveConnection = c\r\n"
      u"cmd.CommandText = \"INSERT INTO o VALUES (?, ?, ?)\"\r\n"
      u"cmd.Parameters.Append cmd.CreateParameter(\"id\", 3, 1, , 2)\r\n"
      u"cmd.Parameters.Append cmd.CreateParameter(\"d\", 135, 1, , "
      u"DateSerial(2026, 12, 17) + TimeSerial(10, 30, 5))\r\n"
      u"Set p = CreateObject(\"ADODB.Parameter\")\r\n"
      u"p.Name = \"day\" : p.Type = 133 : p.Value = \"2026-12-17\"\r\n"
      u"cmd.Parameters.Append p\r\n"
      u"cmd.Execute\r\n"
      u"For Each p In cmd.Parameters : names = names & p.Name & \"=\" & TypeName(p.Value) & \" \" : Next\r\n"
      u"cmd.Parameters.Delete \"ID\"\r\n"
      u"WScript.Echo names & cmd.Parameters.Count & \" \" & cmd(0).Name\r\n"
      u"cmd.CommandText = \"SELECT COUNT(*), MIN(d), MAX(d), MIN(day), MAX(day) FROM o WHERE d = ? AND day = ?\"\r\n"
      u"Set rs = cmd.Execute\r\n"
      u"WScript.Echo rs(0) & \" \" & (rs(1) = rs(2)) & \" \" & (rs(3) = rs(4))\r\n"
      u"Set rs = c.Execute(\"SELECT CAST(d AS TEXT), CAST(day AS TEXT) FROM o WHERE id = 2\")\r\n"
      u"WScript.Echo rs(0) & \" \" & rs(1)\r\n");
  EXPECT_EQ(out, u"id=Integer d=Date day=String 2 d\r\n2 True True\r\n2026-12-17 10:30:05 2026-12-17\r\n");
}

// What cannot be sent is refused with a message that says why, before anything runs.
TEST_F(ScriptObjectsTest, CommandParametersThatCannotBeSentAreRefused) {
  folder_.WriteBytes("t.csv", "id\r\n1\r\n");
  const auto out = Run(
      u"Dim c, cmd, text\r\n"
      u"Set c = CreateObject(\"ADODB.Connection\")\r\n"
      u"c.Open \"Provider=MSDASQL;Driver={SQLite3};Database=\" & FOLDER & \"/r.db;\"\r\n"
      u"c.Execute \"CREATE TABLE t (a integer, b integer)\"\r\n"
      u"Set cmd = CreateObject(\"ADODB.Command\")\r\n"
      u"Set cmd.ActiveConnection = c\r\n"
      u"cmd.CommandText = \"INSERT INTO t VALUES (?, ?)\"\r\n"
      u"On Error Resume Next\r\n"
      u"Sub Try(values)\r\n"
      u"  On Error Resume Next\r\n"
      u"  If IsEmpty(values) Then cmd.Execute Else cmd.Execute , values\r\n"
      u"  WScript.Echo Hex(Err.Number) & \" \" & Err.Description\r\n"
      u"End Sub\r\n"
      u"Try Array(1)\r\n"
      u"Try Array(1, 2, 3)\r\n"
      u"Try Array(Array(1, 2), 2)\r\n"
      u"Try \"abc\"\r\n"
      u"cmd.Parameters.Append cmd.CreateParameter(\"a\", 3, 2)\r\n"
      u"cmd.Parameters.Append cmd.CreateParameter(\"b\", 3, 1, , 2)\r\n"
      u"Try Empty\r\n"
      u"cmd.Parameters.Delete 0\r\n"
      u"cmd.Parameters.Append cmd.CreateParameter(\"blob\", 128, 1, 10, \"x\")\r\n"
      u"Try Empty\r\n"
      u"Err.Clear\r\n"
      u"cmd.Parameters(\"nope\").Value = 1\r\n"
      u"WScript.Echo Hex(Err.Number)\r\n"
      u"Set text = CreateObject(\"ADODB.Connection\")\r\n"
      u"text.Open \"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\" & FOLDER & \";Extended Properties=text\"\r\n"
      u"Set cmd = CreateObject(\"ADODB.Command\")\r\n"
      u"Set cmd.ActiveConnection = text\r\n"
      u"cmd.CommandText = \"SELECT id FROM [t.csv] WHERE id = ?\"\r\n"
      u"Try Array(1)\r\n"
      u"WScript.Echo c.Execute(\"SELECT COUNT(*) FROM t\")(0)\r\n");
  EXPECT_EQ(out,
            u"800A0E7C The statement has 2 parameter markers (?) but was given 1 value.\r\n"
            u"800A0E7C The statement has 2 parameter markers (?) but was given 3 values.\r\n"
            u"800A0E7C Parameter 1 cannot be sent to the data source: an array has no value a statement can take.\r\n"
            u"800A0BB9 Arguments are of the wrong type, are out of acceptable range, or are in conflict with one "
            u"another.\r\n"
            u"800A0E7C Parameter \"a\" is an output parameter: only input values can be sent.\r\n"
            u"800A0E7C Parameter \"blob\" has the type 128, whose values cannot be sent to the data source.\r\n"
            u"800A0CC1\r\n"
            u"800A0CB3 Object or provider is not capable of performing requested operation: this provider takes no "
            u"parameter values.\r\n"
            u"0\r\n");
}

// The rows a statement changed come back in the variable given for them, also an array's
// element or a procedure's own; a copy ("(n)", an expression) leaves the script's value alone.
TEST_F(ScriptObjectsTest, RowsAffectedComeBackInTheScriptsVariables) {
  const auto out = Run(
      u"Dim c, cmd, rs, n, counts(1), kept\r\n"
      u"Set c = CreateObject(\"ADODB.Connection\")\r\n"
      u"c.Open \"Provider=MSDASQL;Driver={SQLite3};Database=\" & FOLDER & \"/n.db;\"\r\n"
      u"c.Execute \"CREATE TABLE żółw (id integer, ilość integer)\"\r\n"
      u"c.Execute \"INSERT INTO żółw VALUES (1, 0), (2, 0), (3, 0)\", n\r\n"
      u"c.Execute \"UPDATE żółw SET ilość = 1 WHERE id <= 2\", counts(1)\r\n"
      u"Set rs = c.Execute(\"SELECT id FROM żółw\", counts(0))\r\n"
      u"WScript.Echo n & \" \" & counts(1) & \" \" & counts(0)\r\n"
      u"kept = 7\r\n"
      u"c.Execute \"DELETE FROM żółw WHERE id = 3\", (kept)\r\n"
      u"c.Execute \"UPDATE żółw SET ilość = 2\", kept + 0\r\n"
      u"WScript.Echo kept & \" \" & c.Execute(\"SELECT COUNT(*) FROM żółw WHERE ilość = 2\")(0)\r\n"
      u"Sub Change(ByVal through)\r\n"
      u"  Dim own\r\n"
      u"  Set cmd = CreateObject(\"ADODB.Command\")\r\n"
      u"  Set cmd.ActiveConnection = c\r\n"
      u"  cmd.CommandText = \"UPDATE żółw SET ilość = ? WHERE id >= ?\"\r\n"
      u"  cmd.Execute own, Array(5, 1)\r\n"
      u"  cmd.CommandText = \"DELETE FROM żółw WHERE id = ?\"\r\n"
      u"  cmd.Execute through, Array(2)\r\n"
      u"  WScript.Echo own & \" \" & through\r\n"
      u"End Sub\r\n"
      u"n = 0\r\n"
      u"Change n\r\n"
      u"WScript.Echo n\r\n");
  EXPECT_EQ(out, u"3 2 -1\r\n7 2\r\n2 1\r\n0\r\n");
}

// Only this layer was registered: the host's own objects are there all the same, and the
// layer's SQL Server list, which searches, stands in place of the host's empty one.
TEST_F(ScriptObjectsTest, HostObjectsStayAndTheServerListIsTheLayers) {
  folder_.WriteBytes("freetds.conf", "[global]\n  tds version = 7.4\n[reports]\n  port = 1433\n");
  const std::string config = (folder_.path() / "freetds.conf").string();
  setenv("FREETDSCONF", config.c_str(), 1);
  setenv("PELMARIS_SQL_BROWSER_BROADCAST", "", 1);
  const auto out = Run(
      u"Set list = CreateObject(\"SQLDMO.Application\").ListAvailableSQLServers()\r\n"
      u"WScript.Echo list.Count & \" \" & list.Item(1) & \" \" & TypeName(CreateObject(\"Scripting.Dictionary\"))\r\n");
  unsetenv("FREETDSCONF");
  unsetenv("PELMARIS_SQL_BROWSER_BROADCAST");
  EXPECT_EQ(out, u"1 reports Dictionary\r\n");
}

}  // namespace
}  // namespace pelmaris::data
