// ADODB.Command with "?" markers, run by the real cscript in a comma-decimal locale against
// SQLite, PostgreSQL and MariaDB: every kind of value goes in through parameters and comes
// back equal, and the server finds it again by a parameter.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/locale.h"
#include "platform/core/process.h"
#include "platform/core/tests/compiled_locales.h"
#include "platform/core/tests/missing_peer.h"
#include "platform/data/tests/mariadb_server.h"
#include "platform/data/tests/postgres_server.h"
#include "platform/data/tests/server_peers_test_base.h"
#include "platform/data/tests/temp_folder.h"

namespace pelmaris::data {
namespace {

using testing::MariaDbServer;
using testing::PostgresServer;
using testing::TempFolder;

struct ScriptRun {
  int exit_code = -1;
  std::string output;  // stdout and stderr
};

// Each row: a kind of value, the column it goes to, its declared type, the value as the script
// gives it to a parameter of that type and to Execute's array (which knows no types), then the
// value the database must hold. "1,5" is a fraction where the user's decimal symbol is the
// comma, as here; Empty goes as Null. The awkward text holds every character up to U+00FF,
// the edges of the surrogate range, one beyond the Basic Multilingual Plane and a long run.
// Every kind goes in three times: by appended parameters, by the same command run again with
// changed values, and by an array given to Execute.
constexpr const char* kKindsScript = R"vbs(
Const adInteger = 3, adDouble = 5, adCurrency = 6, adDBTimeStamp = 135, adVarWChar = 202, adParamInput = 1
Dim c, kinds, k, i, cmd, rs, got, line, form, stamp, awkward
stamp = DateSerial(2026, 12, 17) + TimeSerial(10, 30, 5)
For i = 1 To 255 : awkward = awkward & ChrW(i) : Next
awkward = awkward & ChrW(&HD7FF) & ChrW(&HE000) & ChrW(&HFFFD) & "😀" & String(3000, ChrW(&HDB))
Set c = CreateObject("ADODB.Connection")
c.Open CONN
c.Execute "DROP TABLE IF EXISTS kinds"
c.Execute "CREATE TABLE kinds (id integer, t varchar(5000), n integer, f double precision, d " & DATE_TYPE & ")"

kinds = Array( _
  Array("abc", "t", adVarWChar, "abc", "abc", "abc"), _
  Array("unicode", "t", adVarWChar, "Łódź 😀 'x'", "Łódź 😀 'x'", "Łódź 😀 'x'"), _
  Array("awkward", "t", adVarWChar, awkward, awkward, awkward), _
  Array("integer", "n", adInteger, 42, 42, 42), _
  Array("fraction", "f", adDouble, 1.5, 1.5, 1.5), _
  Array("fraction text", "f", adDouble, "1,5", 1.5, 1.5), _
  Array("currency", "f", adCurrency, "12,3456", CCur("12,3456"), 12.3456), _
  Array("date", "d", adDBTimeStamp, stamp, stamp, stamp), _
  Array("null", "t", adVarWChar, Null, Null, Null), _
  Array("empty", "t", adVarWChar, Empty, Empty, Null))

For i = 0 To UBound(kinds)
  k = kinds(i)
  Set cmd = CreateObject("ADODB.Command")
  Set cmd.ActiveConnection = c
  cmd.CommandText = "INSERT INTO kinds (id, " & k(1) & ") VALUES (?, ?)"
  cmd.Prepared = True
  cmd.Parameters.Append cmd.CreateParameter("id", adInteger, adParamInput, , 3 * i)
  cmd.Parameters.Append cmd.CreateParameter("value", k(2), adParamInput, 5000, k(3))
  cmd.Execute
  cmd.Parameters("ID").Value = 3 * i + 1
  cmd.Parameters(1).Value = k(3)
  cmd.Execute
  Set cmd = CreateObject("ADODB.Command")
  Set cmd.ActiveConnection = c
  cmd.CommandText = "INSERT INTO kinds (id, " & k(1) & ") VALUES (?, ?)"
  cmd.Execute , Array(3 * i + 2, k(4))
Next

Set cmd = CreateObject("ADODB.Command")
Set cmd.ActiveConnection = c
For i = 0 To UBound(kinds)
  k = kinds(i)
  line = k(0) & ":"
  cmd.CommandText = "SELECT " & k(1) & " FROM kinds WHERE id = ?"
  For form = 0 To 2
    Set rs = cmd.Execute(, Array(3 * i + form))
    got = rs(0).Value
    If IsNull(k(5)) Then
      If IsNull(got) Then line = line & " ok" Else line = line & " [" & got & "]"
    ElseIf IsNull(got) Then
      line = line & " [Null]"
    ElseIf got = k(5) And Len(CStr(got)) = Len(CStr(k(5))) Then
      line = line & " ok"
    Else
      line = line & " [" & got & "]"
    End If
  Next
  If Not IsNull(k(5)) Then
    cmd.CommandText = "SELECT COUNT(*) FROM kinds WHERE " & k(1) & " = ? AND id BETWEEN ? AND ?"
    line = line & " " & CLng(cmd.Execute(, Array(k(5), 3 * i, 3 * i + 2))(0))
  End If
  WScript.Echo line
Next
)vbs";

class CommandParametersE2e : public testing::ServerPeersTestBase {
 protected:
  void SetUp() override {
    ServerPeersTestBase::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    locales_ = ::pelmaris::testing::CompiledLocales::Get().Folder("de_DE");
    if (!locales_) PELMARIS_MISSING_PEER("localedef and the de_DE locale's source");
  }

  struct Source {
    std::string label;
    std::string connection;
    std::string date_type;
  };

  std::vector<Source> Sources() const {
    const auto postgres = postgres_->SocketConnectionString("postgres", "PostgreSQL Unicode");
    const auto postgres_ansi = postgres_->SocketConnectionString("postgres", "PostgreSQL ANSI");
    return {
        {"SQLite3", "Provider=MSDASQL;Driver={SQLite3};Database=" + (folder_.path() / "kinds.db").string() + ";",
         "timestamp"},
        {"PostgreSQL Unicode", std::string(postgres.begin(), postgres.end()), "timestamp"},
        {"PostgreSQL ANSI", std::string(postgres_ansi.begin(), postgres_ansi.end()), "timestamp"},
        {"MariaDB Unicode", mariadb_->DriverConnectionString(), "datetime"},
        {"MariaDB by its data source name", "DSN=shop;UID=olap;PWD=s3cret;", "datetime"},
    };
  }

  // Runs the script under cscript as a German user would (or one of the given language), with
  // a data source of the user's own for the MariaDB database; the constants go first.
  ScriptRun Run(const std::string& constants, const std::string& body, const std::string& language = "de_DE") const {
    const auto script = folder_.path() / "run.vbs", log = folder_.path() / "run.log";
    const auto odbc_ini = folder_.path() / "odbc.ini";
    std::ofstream(odbc_ini) << "[shop]\nDriver = " << MariaDbServer::kDriver << "\n"
                            << "Server = 127.0.0.1\nPort = " << mariadb_->Port() << "\nDatabase = shop\n";
    std::ofstream(script, std::ios::binary) << constants << body;
    core::ProcessOptions options;
    options.argv = {CString(std::string(PELMARIS_BIN_DIR) + "/cscript"), u"//nologo", CString(script.string())};
    options.stdout_file = CString(log.string());
    options.stderr_to_stdout = true;
    options.environment = {{u"LOCPATH", CString(locales_->string())},
                           {u"LC_ALL", CString(language + ".UTF-8")},
                           {u"ODBCINI", CString(odbc_ini.string())}};
    core::Process process;
    ScriptRun run;
    if (!process.Start(options)) return run;
    run.exit_code = process.Wait();
    std::ifstream in(log, std::ios::binary);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
  }

  std::optional<std::filesystem::path> locales_;
  TempFolder folder_;
};


TEST_F(CommandParametersE2e, EveryKindOfValueGoesInAndComesBackEqual) {
  for (const auto& source : Sources()) {
    SCOPED_TRACE(source.label);
    const std::string constants =
        "Const CONN = \"" + source.connection + "\"\r\nConst DATE_TYPE = \"" + source.date_type + "\"\r\n";
    const auto run = Run(constants, kKindsScript);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output,
              "abc: ok ok ok 3\r\n"
              "unicode: ok ok ok 3\r\n"
              "awkward: ok ok ok 3\r\n"
              "integer: ok ok ok 3\r\n"
              "fraction: ok ok ok 3\r\n"
              "fraction text: ok ok ok 3\r\n"
              "currency: ok ok ok 3\r\n"
              "date: ok ok ok 3\r\n"
              "null: ok ok ok\r\n"
              "empty: ok ok ok\r\n");
  }
}

// DECIMAL and NUMERIC values as the server holds them, written into the table as SQL text and
// read as a Polish user reads them; then sent back through parameters, typed and untyped, and
// found by the server's own exact comparison. A value no Decimal holds fails its reading, not
// the statement.
constexpr const char* kDecimalsScript = R"vbs(
Const adNumeric = 131, adParamInput = 1
Dim c, rs, cmd, line, kwota, ilosc, total, condition, wielka
Set c = CreateObject("ADODB.Connection")
c.Open CONN
c.Execute "DROP TABLE IF EXISTS zamówienia"
c.Execute "CREATE TABLE zamówienia (id integer, kwota decimal(19,4), ilość numeric(38,10))"
c.Execute "INSERT INTO zamówienia VALUES (1, 900000000000000.1234, 1234567890123456789.0123456789)"
c.Execute "INSERT INTO zamówienia VALUES (2, -922337203685477.5808, 1234567890123456789012345678.0123456789)"
c.Execute "INSERT INTO zamówienia VALUES (3, 0.0001, -0.0000000001)"
Set rs = c.Execute("SELECT id, kwota, ilość FROM zamówienia ORDER BY id")
Do While Not rs.EOF
  WScript.Echo rs(0) & " " & TypeName(rs(1).Value) & " " & VarType(rs(2).Value) & " " & rs(1).Type & " " & rs(1) & " " & rs(2)
  If rs(0) = 1 Then kwota = rs(1).Value : ilosc = rs(2).Value
  rs.MoveNext
Loop
total = kwota + kwota - 0.0002
WScript.Echo TypeName(total) & " " & total & " " & (total > kwota) & " " & (kwota * 3) & " " & CStr(-ilosc)
Set cmd = CreateObject("ADODB.Command")
Set cmd.ActiveConnection = c
cmd.CommandText = "INSERT INTO zamówienia VALUES (?, ?, ?)"
cmd.Execute , Array(4, kwota, ilosc)
cmd.Parameters.Append cmd.CreateParameter("id", 3, adParamInput, , 5)
cmd.Parameters.Append cmd.CreateParameter("kwota", adNumeric, adParamInput, , "123456789012345,6789")
cmd.Parameters.Append cmd.CreateParameter("ilość", adNumeric, adParamInput, , ilosc)
cmd.Execute
line = ""
For Each condition In Array("id = 4 AND kwota = 900000000000000.1234 AND ilość = 1234567890123456789.0123456789", _
                        "id = 5 AND kwota = 123456789012345.6789 AND ilość = 1234567890123456789.0123456789")
  line = line & c.Execute("SELECT COUNT(*) FROM zamówienia WHERE " & condition)(0) & " "
Next
Set rs = c.Execute("SELECT kwota FROM zamówienia WHERE id = 5")
WScript.Echo line & rs(0)
Set rs = c.Execute("SELECT CAST('123456789012345678901234567890' AS DECIMAL(38,0)) AS wielka")
On Error Resume Next
wielka = rs(0).Value
WScript.Echo Err.Description
)vbs";

TEST_F(CommandParametersE2e, DecimalColumnsKeepEveryDigit) {
  if (!::pelmaris::testing::CompiledLocales::Get().Folder("pl_PL")) {
    PELMARIS_MISSING_PEER("localedef and the pl_PL locale's source");
  }
  for (const auto& source : Sources()) {
    if (source.label == "SQLite3") continue;  // SQLite has no decimal type
    SCOPED_TRACE(source.label);
    const auto run = Run("Const CONN = \"" + source.connection + "\"\r\n", kDecimalsScript, "pl_PL");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output,
              "1 Decimal 14 131 900000000000000,1234 1234567890123456789,0123456789\r\n"
              "2 Decimal 14 131 -922337203685477,5808 1234567890123456789012345678\r\n"
              "3 Decimal 14 131 0,0001 -0,0000000001\r\n"
              "Decimal 1800000000000000,2466 True 2700000000000000,3702 -1234567890123456789,0123456789\r\n"
              "1 1 123456789012345,6789\r\n"
              "The column \"wielka\" holds 123456789012345678901234567890, which the Decimal type cannot hold: it "
              "keeps numbers of up to 28 or 29 significant digits.\r\n");
  }
}

// D("...") is a Decimal the server reads from text: NUMERIC as PostgreSQL holds it. Every
// function that takes it keeps its digits, in every locale. The figures are python's decimal
// module's (quotients at the precision 96 bits allow, Round and CCur half to even, the Format
// functions half away from zero); "." stands for the locale's decimal symbol.
TEST_F(CommandParametersE2e, DecimalsKeepEveryDigitThroughEveryFunction) {
  struct Row {
    const char* expression;
    const char* expected;
  };
  const Row rows[] = {
      {R"(TypeName(D("123456789012345678.0123456789")))", "Decimal"},
      {R"(Round(D("123456789012345678.0123456789"), 2))", "123456789012345678.01"},
      {R"(Round(D("2.675"), 2) & " " & Round(D("2.665"), 2) & " " & Round(D("-2.5")) & " " & TypeName(Round(D("1.5"))))",
       "2.68 2.66 -2 Decimal"},
      {R"(Round(D("7922816251426433759354395033.5")))", "7922816251426433759354395034"},
      {R"(FormatNumber(D("123456789012345678.0123456789"), 10, , , 0))", "123456789012345678.0123456789"},
      {R"(FormatNumber(D("-0.125"), 2, , , 0) & " " & FormatNumber(D("0.5"), 0) & " " & FormatNumber(D("-0.0001"), 2))",
       "-0.13 1 0.00"},
      {R"(FormatPercent(D("0.123456789012345678"), 16, , , 0))", "12.3456789012345678%"},
      {R"(InStr(FormatCurrency(D("-12345678901234567.89"), 2, , 0, 0), N("12345678901234567.89")) > 0)", "True"},
      {R"(Int(D("-123456789012345678.5")) & " " & Fix(D("-123456789012345678.5")) & " " & TypeName(Int(D("1.5"))))",
       "-123456789012345679 -123456789012345678 Decimal"},
      {R"(Fix(D("-0.5")) & " " & Int(D("-0.5")))", "0 -1"},
      {R"(CCur(D("123456789012.34565")) & " " & CCur(D("123456789012.34575")) & " " & TypeName(CCur(D("1.5"))))",
       "123456789012.3456 123456789012.3458 Currency"},
      {R"(CCur(D("-922337203685477.5808")))", "-922337203685477.5808"},
      {R"(CCur(D("922337203685477.58075")))", "Overflow"},
      {R"(CLng(D("2.5000000000000000001")) & " " & CInt(D("-2.5")) & " " & CLng(D("3.5")))", "3 -2 4"},
      {R"(CLng(D("2147483647.5")))", "Overflow"},
      {R"(D("1") / 3 & " " & D("2") / 3)", "0.3333333333333333333333333333 0.6666666666666666666666666667"},
      {R"(D("123456789012345678.0123456789") / 7)", "17636684144620811.144620811271"},
      {R"(D("1") / N("0.0000000000000000000000000003"))", "3333333333333333333333333333.3"},
      {R"(TypeName(7 / D("2")) & " " & 7 / D("2"))", "Decimal 3.5"},
      {R"(D("1") / 0)", "Division by zero"},
      {R"(D("0") / 0)", "Overflow"},
      {R"(D("79228162514264337593543950335") / D("0.1"))", "Overflow"},
  };
  std::string script =
      "Set c = CreateObject(\"ADODB.Connection\")\r\nc.Open CONN\r\n"
      "Function D(text) : D = c.Execute(\"SELECT CAST('\" & text & \"' AS numeric)\")(0).Value : End Function\r\n"
      "Function N(text) : N = Replace(text, \".\", Mid(CStr(1.5), 2, 1)) : End Function\r\n"
      "On Error Resume Next\r\n";
  for (const Row& row : rows) {
    script += std::string("r = \"\" : r = CStr(") + row.expression + ") : If Err.Number <> 0 Then r = Err.Description : Err.Clear\r\n";
    script += "WScript.Echo r\r\n";
  }
  const auto postgres = postgres_->SocketConnectionString("postgres", "PostgreSQL Unicode");
  const std::string connection(postgres.begin(), postgres.end());
  for (const char* language : {"C", "pl_PL", "cs_CZ", "ru_RU"}) {
    SCOPED_TRACE(language);
    auto& locales = ::pelmaris::testing::CompiledLocales::Get();
    const auto settings = std::string(language) == "C" ? std::optional<core::Locale>(core::Locale::Posix()) : locales.Read(language);
    if (!settings) PELMARIS_MISSING_PEER(std::string("localedef and the locale source of ") + language);
    const auto run = Run("Const CONN = \"" + connection + "\"\r\n", script, language);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    std::istringstream lines(run.output);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.expression);
      std::string line;
      std::getline(lines, line);
      std::string expected = row.expected;
      std::replace(expected.begin(), expected.end(), '.', '\x01');
      const std::string symbol = settings->decimal_symbol.ToUtf8();
      for (std::size_t pos = expected.find('\x01'); pos != std::string::npos; pos = expected.find('\x01', pos)) {
        expected.replace(pos, 1, symbol);
      }
      EXPECT_EQ(line, expected + "\r");
    }
  }
}

// UPDATE, INSERT and DELETE report the rows they changed, through the connection and through
// a command; a SELECT reports -1, as ADO does.
constexpr const char* kRowsAffectedScript = R"vbs(
Dim c, cmd, rs, n, m, line
Set c = CreateObject("ADODB.Connection")
c.Open CONN
c.Execute "DROP TABLE IF EXISTS żółw"
c.Execute "CREATE TABLE żółw (id integer, ilość integer)"
c.Execute "INSERT INTO żółw VALUES (1, 0), (2, 0), (3, 0)", n : line = "insert " & n
c.Execute "UPDATE żółw SET ilość = 1 WHERE id <= 2", n : line = line & ", update " & n
c.Execute "DELETE FROM żółw WHERE id = 3", n : line = line & ", delete " & n
Set rs = c.Execute("SELECT id FROM żółw", n) : line = line & ", select " & n
WScript.Echo line
Set cmd = CreateObject("ADODB.Command")
Set cmd.ActiveConnection = c
cmd.CommandText = "INSERT INTO żółw VALUES (?, ?)"
cmd.Execute m, Array(9, 9) : line = "insert " & m
cmd.CommandText = "UPDATE żółw SET ilość = ? WHERE id < ?"
cmd.Execute m, Array(7, 5) : line = line & ", update " & m
cmd.CommandText = "DELETE FROM żółw WHERE ilość = ?"
cmd.Execute m, Array(7) : line = line & ", delete " & m
cmd.CommandText = "SELECT id FROM żółw WHERE ilość = ?"
Set rs = cmd.Execute(m, Array(9)) : line = line & ", select " & m
WScript.Echo line
)vbs";

TEST_F(CommandParametersE2e, RowsAffectedComeBackFromEveryServer) {
  for (const auto& source : Sources()) {
    SCOPED_TRACE(source.label);
    const auto run = Run("Const CONN = \"" + source.connection + "\"\r\n", kRowsAffectedScript);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output,
              "insert 3, update 2, delete 1, select -1\r\n"
              "insert 1, update 2, delete 2, select -1\r\n");
  }
}

}  // namespace
}  // namespace pelmaris::data
