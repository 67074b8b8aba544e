// The parent-child pre-pass as the cube script runs it: the real cscript opens the temporary
// cube through ADODB.Connection, walks it through ADOMD.Catalog and fills the dictionary with
// BrowseMembers. The result is checked against the hierarchy the test computes from the CSV.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/process.h"
#include "platform/olap/tests/olap_test_support.h"
#include "platform/core/tests/missing_peer.h"

namespace pelmaris::olap {
namespace {

using testing::TempFolder;

const std::filesystem::path kFoodMart = std::filesystem::path(PELMARIS_FOODMART_DIR);
const std::filesystem::path kScriptHost = std::filesystem::path(PELMARIS_BIN_DIR) / "cscript";

// The script lines of the walk and of BrowseMembers, as the generator writes them for the
// first parent-child dimension of a cube whose dimension is named Employees.
constexpr const char* kWalk = R"(
Set dico_pc_0 = CreateObject("Scripting.dictionary")
Dim createCube_pc_0
createCube_pc_0=""
Dim insertInto_pc_0
insertInto_pc_0=""
Dim select_pc_0
select_pc_0=""
Dim col_pc_0
col_pc_0=""
Set cnCube_pc_0 = CreateObject("ADODB.Connection")
cnCube_pc_0.Open "PROVIDER=MSOLAP.2; DATA SOURCE=" & mydatapath & "cube_pc_0.cub; SOURCE_DSN=""Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" & mydatapath & ";Extended Properties=text"";  CreateCube=CREATE CUBE [cube_pc_0] ( DIMENSION [DIMPC] DIMENSION_STRUCTURE PARENT_CHILD MEMBERS_WITH_DATA_IF NON_LEAF_MEMBERS_HIDDEN,LEVEL [Employee] ,PROPERTY [Title] TYPE Regular  ROOT_MEMBER_IF ROOT_IF_PARENT_IS_BLANK_OR_SELF_OR_MISSING,MEASURE [MEASUREPC] FUNCTION COUNT TYPE DBTYPE_I4);  InsertInto=""INSERT INTO [cube_pc_0]([DIMPC].NAME,[DIMPC].[key],[DIMPC].[parent],[DIMPC].[Title],[MEASURES].MEASUREPC) SELECT Cube.[C_Employee_name],Cube.[C_0_key],Cube.[C_1_parent],Cube.[C_2_Title],Cube.[C_Employee_name] FROM [cube_pc_0.txt] as Cube""; "
Set cat_pc_0 = CreateObject("ADOMD.Catalog")
Set cat_pc_0.ActiveConnection = cnCube_pc_0
For Each cubedef In cat_pc_0.CubeDefs
  For Each dimension In cubedef.Dimensions
    If dimension.Name="DIMPC" Then
      For Each hierarchy In dimension.Hierarchies
        For Each level In hierarchy.Levels
          createCube_pc_0 = createCube_pc_0 & ", LEVEL[" & level.Name & "]  HIDE_MEMBER_IF BLANK_NAME"
          If insertInto_pc_0<>"" Then
            insertInto_pc_0=insertInto_pc_0 & ","
          End If
          insertInto_pc_0 = insertInto_pc_0 & "[Employees].[" & level.Name & "].NAME"
          insertInto_pc_0 = insertInto_pc_0 & ", [Employees].[" & level.Name & "].KEY"
          If select_pc_0<>"" Then
            select_pc_0=select_pc_0 & ","
          End If
          select_pc_0 = select_pc_0 & "Cube.[C0_" & level.Name & "_NAME]"
          select_pc_0 = select_pc_0 & ",Cube.[C0_" & level.Name & "_KEY]"
          If col_pc_0<>"" Then
            col_pc_0=col_pc_0 & vbcrlf
          End If
          col_pc_0 = col_pc_0 & """C0_" & level.Name & "_NAME"" Text" & vbcrlf
          col_pc_0 = col_pc_0 & """C0_" & level.Name & "_KEY"" Double"
        Next
        For Each level In hierarchy.Levels
          For Each m In level.Members
            BrowseMembers m,hierarchy.Levels.Count-1,"",dico_pc_0
          Next
          Exit For
        Next
      Next
    End If
  Next
Next
WScript.Echo createCube_pc_0
WScript.Echo insertInto_pc_0
WScript.Echo select_pc_0
For Each k In dico_pc_0.Keys
  WScript.Echo k & "=" & dico_pc_0.Item(k)
Next
WScript.Quit 102

Sub BrowseMembers(mymember,remaining,parentstring,mydictionary)
  Dim strRemaining
  strRemaining=""
  For i=1 To remaining
    strRemaining=strRemaining & ";"""";"""""
  Next
    strRemaining=strRemaining & ";"
  mykey = mymember.Properties("MEMBER_KEY")
  mykey = CStr(mykey)
  newstring = parentstring & """" & Replace(mymember.Name,"""","""""") & """;"""  & Replace(mykey,"""","""""") & """"
  mydictionary.Add mykey,newstring & strRemaining
  For Each child In mymember.Children
    BrowseMembers child,remaining-1,newstring & ";",mydictionary
  Next
End Sub
)";

struct ScriptRun {
  int exit_code = -1;
  std::string out;
  std::string errors;
};

ScriptRun RunScript(const TempFolder& folder, const std::string& text) {
  std::ofstream(folder / "cube.vbs", std::ios::binary) << text;
  core::ProcessOptions options;
  options.argv = {CString(kScriptHost.string()), CString("/nologo"), CString((folder / "cube.vbs").string())};
  options.stdout_file = CString((folder / "cube.log").string());
  options.stderr_file = CString((folder / "cube.err").string());
  core::Process process;
  ScriptRun run;
  if (!process.Start(options)) return run;
  run.exit_code = process.Wait();
  std::ifstream log(folder / "cube.log"), err(folder / "cube.err");
  std::stringstream out, errors;
  out << log.rdbuf();
  errors << err.rdbuf();
  run.out = out.str();
  run.errors = errors.str();
  return run;
}

TEST(PrePassScript, CscriptWalksTheTemporaryCube) {
  if (!std::filesystem::exists(kScriptHost)) PELMARIS_MISSING_PEER("the script host " + kScriptHost.string());
  TempFolder folder;
  testing::Csv employees = testing::ReadCsv(kFoodMart / "employee.csv");
  {
    testing::Utf16Writer data(folder / "cube_pc_0.txt");
    for (const auto& row : employees.rows) {
      for (const char* column : {"full_name", "employee_id", "supervisor_id", "position_title"}) {
        data.WriteField(employees.At(row, column));
      }
      data.Write("\r\n");
    }
    testing::Utf16Writer schema(folder / "schema.ini");
    schema.Write(
        "[cube_pc_0.txt]\r\nFormat=Delimited(;)\r\nColNameHeader=False\r\nMaxScanRows=25\r\nCharacterSet=UNICODE\r\n"
        "Col1=\"C_Employee_name\" Text\r\nCol2 =\"C_0_key\" Double\r\nCol3 =\"C_1_parent\" Double\r\n"
        "Col4 =\"C_2_Title\" Text\r\n");
  }
  ScriptRun run = RunScript(folder, "Dim mydatapath\r\nmydatapath= \"" + folder.Path().string() + "/\"\r\n" + kWalk);
  ASSERT_EQ(run.exit_code, 102) << run.errors;

  // The hierarchy from the CSV: supervisor chains, roots where the supervisor is no employee.
  std::map<std::string, const testing::CsvRow*> by_id;
  for (const auto& row : employees.rows) by_id[employees.At(row, "employee_id")] = &row;
  std::size_t depth = 0;
  std::map<std::string, std::string> expected_entries;
  for (const auto& row : employees.rows) {
    std::vector<const testing::CsvRow*> chain;
    for (const testing::CsvRow* at = &row; at;) {
      chain.insert(chain.begin(), at);
      auto up = by_id.find(employees.At(*at, "supervisor_id"));
      at = up == by_id.end() || up->second == at ? nullptr : up->second;
    }
    depth = std::max(depth, chain.size());
    std::string entry;
    for (const auto* link : chain) {
      entry += (entry.empty() ? "\"" : ";\"") + employees.At(*link, "full_name") + "\";\"" + employees.At(*link, "employee_id") + "\"";
    }
    expected_entries[employees.At(row, "employee_id")] = entry + "|" + std::to_string(chain.size());
  }
  std::string create, insert;
  for (std::size_t level = 1; level <= depth; ++level) {
    std::string name = std::string("Level ") + (level < 10 ? "0" : "") + std::to_string(level);
    create += ", LEVEL[" + name + "]  HIDE_MEMBER_IF BLANK_NAME";
    insert += std::string(insert.empty() ? "" : ",") + "[Employees].[" + name + "].NAME, [Employees].[" + name + "].KEY";
  }
  for (auto& [key, entry] : expected_entries) {
    std::size_t bar = entry.rfind('|');
    std::size_t length = std::stoul(entry.substr(bar + 1));
    entry.resize(bar);
    for (std::size_t i = length; i < depth; ++i) entry += ";\"\";\"\"";
    entry += ";";
  }

  std::vector<std::string> lines;
  std::istringstream out(run.out);
  for (std::string line; std::getline(out, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 3 + employees.rows.size()) << run.errors;
  EXPECT_EQ(lines[0], create);
  EXPECT_EQ(lines[1], insert);
  std::map<std::string, std::string> entries;
  for (std::size_t i = 3; i < lines.size(); ++i) {
    std::size_t equals = lines[i].find('=');
    entries[lines[i].substr(0, equals)] = lines[i].substr(equals + 1);
  }
  EXPECT_EQ(entries, expected_entries);
}

// A cube connection whose build fails ends the script with the provider's message on the
// error output; the cube built before stays as it was.
TEST(PrePassScript, FailedBuildReportsThroughTheScriptHost) {
  if (!std::filesystem::exists(kScriptHost)) PELMARIS_MISSING_PEER("the script host " + kScriptHost.string());
  TempFolder folder;
  {
    testing::Utf16Writer data(folder / "cube.txt");
    data.Write("\"USA\";\"5\";\r\n\"Mexico\";\"7\";\r\n");
    testing::Utf16Writer schema(folder / "schema.ini");
    schema.Write("[cube.txt]\r\nFormat=Delimited(;)\r\nColNameHeader=False\r\nCharacterSet=UNICODE\r\n"
                 "Col1=\"C0_0_Country_name\" Text\r\nCol2=\"C0_Units\" Double\r\n");
  }
  auto script = [&](const std::string& create, const std::string& column) {
    return "Set cnCube = CreateObject(\"ADODB.Connection\")\r\ncnCube.Open \"PROVIDER=MSOLAP.2; DATA SOURCE=" +
           (folder / "Sales.cub").string() + "; SOURCE_DSN=\"\"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
           folder.Path().string() + "/;Extended Properties=text\"\";  CreateCube=CREATE CUBE [Sales] ( " + create +
           "); InsertInto=\"\"INSERT INTO [Sales]([Store].[Country],Measures.[Units]) SELECT Cube.[C0_0_Country_name],Cube.[" +
           column + "] FROM [cube.txt] as Cube\"\"; \"\r\nWScript.Quit 102\r\n";
  };
  const std::string good = "DIMENSION [Store],LEVEL [All Store] TYPE ALL ,LEVEL [Country] ,MEASURE [Units] FUNCTION SUM";
  ASSERT_EQ(RunScript(folder, script(good, "C0_Units")).exit_code, 102);
  std::ifstream before_file(folder / "Sales.cub", std::ios::binary);
  const std::string before((std::istreambuf_iterator<char>(before_file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(before.empty());

  struct Case {
    std::string create;
    std::string column;
    std::string expected;
  };
  const Case cases[] = {
      {"DIMENSION [Store],LEVEL [Country] TYPE FOO,MEASURE [Units] FUNCTION SUM", "C0_Units",
       "CREATE CUBE error at position 62 (clause LEVEL [Country]): expected a level type"},
      {good, "C9_Gone", "The column [C9_Gone] of the SELECT list is not in [cube.txt]."},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.expected);
    ScriptRun run = RunScript(folder, script(row.create, row.column));
    EXPECT_EQ(run.exit_code, 65);
    EXPECT_NE(run.errors.find("cube.vbs(2, 1) VBScript runtime error"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(row.expected), std::string::npos) << run.errors;
    std::ifstream after_file(folder / "Sales.cub", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after_file)), std::istreambuf_iterator<char>()), before);
  }
}

}  // namespace
}  // namespace pelmaris::olap
