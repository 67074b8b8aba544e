// The spreadsheet stand-in end to end: the browser's export scripts and workbook script and
// the task runner's refresh script run by the real wscript/cscript on the FoodMart sample
// cube built by the designer's unattended build; LibreOffice Calc reads what they write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/core/process.h"
#include "platform/core/text_codec.h"
#include "platform/script/spreadsheet/tests/spreadsheet_test_support.h"
#include "platform/script/spreadsheet/xlsx_package.h"
#include "platform/core/tests/missing_peer.h"
#include "platform/core/tests/stub_opener.h"

namespace {

using namespace spreadsheet_test;
namespace fs = std::filesystem;

// The build passes the sample data folder and the source folder in as macros, so the tests find
// their input wherever they are started.
const std::string kFoodMart = std::string(PELMARIS_FOODMART_DIR);
const std::string kOpenCube = std::string(PELMARIS_SOURCE_DIR) + "/platform/script/spreadsheet/tests/opencube.vbs";
// The exit code the failed-refresh test expects from cscript when opencube.vbs stops on an error.
constexpr int kRuntimeError = 65;

// The sample project for a data folder, built into <home>/sales.cub.
void BuildCube(const std::string& home, const std::string& data) {
  // ASSERT_ macros need a void function and return only from this one, so after a failed build the
  // failure is recorded while the calling test goes on. Calling this again for a folder that
  // already holds sales.cub puts new figures behind the same path, which is how the refresh tests
  // make a workbook stale.
  ASSERT_EQ(RunProgram("make_foodmart_sample", {data, home + "/sales.cubproj"}, home).exit_code, 0);
  const auto build = RunProgram("tarnwick", {"/build", home + "/sales.cubproj", "/log:" + home + "/build.log"}, home);
  // A finished build is expected to exit with 102, not 0. The log is printed on a mismatch because
  // the exit code alone does not tell what went wrong.
  ASSERT_EQ(build.exit_code, 102) << ReadFile(home + "/build.log");
}

// The FoodMart files with only the first facts: the same cube with other figures.
std::string FewerFacts(const std::string& home) {
  const std::string data = home + "/fewer";
  fs::create_directories(data);
  // Everything is copied first, the full fact file included, so the other tables stay the same and
  // only the facts differ between the two cubes.
  for (const auto& entry : fs::directory_iterator(kFoodMart)) fs::copy_file(entry.path(), data / entry.path().filename());
  std::ifstream in(kFoodMart + "/sales_fact_1997.csv");
  // Truncating replaces the full copy made by the loop above. The lines are read from kFoodMart,
  // not from that copy, because it is emptied here.
  std::ofstream out(data + "/sales_fact_1997.csv", std::ios::trunc);
  std::string line;
  // The count is tested before the read, so exactly the first 20000 lines pass when the file has
  // that many. A heading line, if there is one, counts among them.
  for (int count = 0; count < 20000 && std::getline(in, line); ++count) out << line << "\n";
  return data;
}

// The lines a script prints, without line ends.
std::vector<std::string> Lines(const std::string& text) {
  // Splits at LF and then drops one CR, so "a\r\nb\r\n" gives "a" and "b". Empty lines in the
  // middle are kept, and the final line end adds no extra entry.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A query result as the views read it: row captions, column captions, values by row.
struct Result {
  // Columns come from axis 0 of the query and rows from axis 1. A figure is read as
  // values[row][column], and each inner vector is as long as columns.
  std::vector<std::string> rows, columns;
  std::vector<std::vector<double>> values;
};

// Runs the MDX through a small script and reads back its tagged output: C for a column caption, R
// for a row caption, V for a value. Only the first member of each position is printed, so a
// crossjoined axis would show just its outer captions.
Result Query(const std::string& home, const std::string& cube, const std::string& mdx) {
  // The cube path and the MDX are set into VBScript string literals as they stand, so neither may
  // contain a double quote or a line break.
  const std::string script =
      "Set cn = CreateObject(\"ADODB.Connection\")\r\n"
      "cn.Open \"PROVIDER=MSOLAP.2; DATA SOURCE=" + cube + "\"\r\n"
      "Set cs = CreateObject(\"ADOMD.Cellset\")\r\n"
      "cs.Open \"" + mdx + "\", cn\r\n"
      "For Each p In cs.Axes(0).Positions : WScript.Echo \"C\" & p.Members(0).Caption : Next\r\n"
      "For Each p In cs.Axes(1).Positions : WScript.Echo \"R\" & p.Members(0).Caption : Next\r\n"
      "For i = 0 To cs.Axes(0).Positions.Count * cs.Axes(1).Positions.Count - 1 : WScript.Echo \"V\" & cs.Item(i).Value : Next\r\n";
  // The same file name is used each time, so a second query in one folder replaces the script of
  // the first.
  WriteFile(home + "/query.vbs", script);
  const auto run = RunProgram("cscript", {"//nologo", home + "/query.vbs"}, home);
  // EXPECT_ is used here because ASSERT_ cannot return from a function that has a result; a failed
  // run goes on with whatever lines were printed.
  EXPECT_EQ(run.exit_code, 0) << run.output;
  Result result;
  std::vector<double> flat;
  for (const auto& line : Lines(run.output)) {
    if (line.empty()) continue;
    if (line[0] == 'C') result.columns.push_back(line.substr(1));
    if (line[0] == 'R') result.rows.push_back(line.substr(1));
    // An empty cell prints a bare "V" and counts as 0. Other text after the tag must be a number,
    // since std::stod throws on anything else.
    if (line[0] == 'V') flat.push_back(line.size() > 1 ? std::stod(line.substr(1)) : 0);
  }
  for (std::size_t row = 0; row < result.rows.size(); ++row) {
    // Cell ordinals run along the columns first, so each row is one slice of the flat list. With 3
    // columns, row 1 takes entries 3, 4 and 5. This relies on the script printing one value for
    // each pair of row and column.
    result.values.emplace_back(flat.begin() + row * result.columns.size(), flat.begin() + (row + 1) * result.columns.size());
  }
  return result;
}

// Six significant digits, without trailing zeros: 266773 stays "266773", while 1234567 becomes
// "1.23457e+06". The scripts and the expected cell texts both go through this function, so they
// are rounded alike.
std::string G(double value) {
  char text[64];
  std::snprintf(text, sizeof(text), "%g", value);
  return text;
}

// Makes a VBScript string literal, in which a quote inside the text is doubled: 6" pan becomes
// "6"" pan".
std::string Quote(const std::string& caption) {
  std::string out;
  for (char ch : caption) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return "\"" + out + "\"";
}

// The export script file as the browser writes it: UTF-16LE with its mark, CR LF lines.
void WriteExportScript(const std::string& path, const std::vector<std::string>& lines) {
  // The byte order mark comes first; it tells the script host that the file is UTF-16 and in which
  // byte order.
  std::string bytes = "\xFF\xFE";
  for (const auto& line : lines) {
    std::u16string text = pelmaris::core::Utf8ToUtf16(line) + u"\r\n";
    for (char16_t unit : text) {
      // Low byte first, whatever the machine's own order is: the letter A is written as 41 00.
      bytes.push_back(static_cast<char>(unit & 0xFF));
      bytes.push_back(static_cast<char>(unit >> 8));
    }
  }
  WriteFile(path, bytes);
}

// The opening shared by the three view scripts. It leaves objXL, objWorkBook and objWorkSheet for
// the lines that follow, and activates the sheet because objXL.Cells means the cells of the active
// one.
std::vector<std::string> ExportHeader() {
  return {"Set objXL = CreateObject(\"Excel.Application\")", "Set objWorkBook = objXL.WorkBooks.Add",
          "If objWorkBook.WorkSheets.Count=0 Then", "  objWorkBook.WorkSheets.Add", "End if",
          "Set objWorkSheet = objWorkBook.WorkSheets(1)", "objWorkSheet.Activate"};
}

// The pivot grid's script for a two-axis result.
std::vector<std::string> GridScript(const Result& result) {
  // Column captions go to row 1 from column B on and row captions to column A from row 2 on, which
  // leaves A1 empty. The names line and col are variables of the generated script and advance
  // while it runs, not while this function builds the text.
  auto lines = ExportHeader();
  lines.push_back("line=2");
  lines.push_back("col=2");
  for (const auto& column : result.columns) {
    lines.push_back("objXL.Cells(1,col)=" + Quote(column));
    lines.push_back("col=col+1");
  }
  for (std::size_t row = 0; row < result.rows.size(); ++row) {
    // Each row starts again at column B; without the reset the figures would continue to the right
    // of the row before.
    lines.push_back("col=2");
    lines.push_back("objXL.Cells(line,1)=" + Quote(result.rows[row]));
    for (double value : result.values[row]) {
      lines.push_back("objXL.Cells(line,col)=" + G(value));
      lines.push_back("col=col+1");
    }
    lines.push_back("line=line+1");
  }
  // The workbook is shown last, when it is complete; the tests then pick it up with
  // DisplayedWorkbook.
  lines.push_back("objXL.Visible = True");
  return lines;
}

// The bar chart's script for a two-axis result.
std::vector<std::string> BarScript(const Result& result) {
  // The script declares these constants itself, because an object made with CreateObject brings no
  // type library names into VBScript.
  std::vector<std::string> lines = {"Const xlBarClustered = 57", "Const xlCategory = 1"};
  for (const auto& line : ExportHeader()) lines.push_back(line);
  lines.push_back("line=2");
  for (std::size_t row = 0; row < result.rows.size(); ++row) {
    lines.push_back("col=2");
    lines.push_back("objXL.Cells(line,1)=" + Quote(result.rows[row]));
    for (std::size_t col = 0; col < result.columns.size(); ++col) {
      // Captions are written during the first data row, while col already stands at the right
      // column, so no separate loop is needed. A result without rows would therefore get no
      // captions.
      if (row == 0) lines.push_back("objXL.Cells(1,col)=" + Quote(result.columns[col]));
      lines.push_back("objXL.Cells(line,col)=" + G(result.values[row][col]));
      lines.push_back("col = col + 1");
    }
    lines.push_back("line = line + 1");
  }
  // After the loops, line and col each stand one past the last used row and column. For 3 rows and
  // 3 columns both are 5, so c runs from 2 to 4 and makes series 1 to 3, over B2:B4, C2:C4 and
  // D2:D4, with the categories in A2:A4.
  for (const char* line :
       {"Set objChart = objWorkSheet.ChartObjects.Add(50,50,550,450).Chart", "objChart.ChartType = xlBarClustered",
        "For c=2 To col-1", "  objChart.SeriesCollection.NewSeries",
        "  objChart.SeriesCollection(c-1).Values = \"=\" & objWorkSheet.Name & \"!R2C\" & c & \":R\" & (line-1) & \"C\" & c",
        "  objChart.SeriesCollection(c-1).XValues = \"=\" & objWorkSheet.Name & \"!R2C1:R\" & (line-1) & \"C1\"",
        "  objChart.SeriesCollection(c-1).Name =  \"=\" & objWorkSheet.Name & \"!R1C\" & c", "Next",
        "objChart.Axes(xlCategory).ReversePlotOrder = True", "objChart.HasTitle = False",
        "objChart.ApplyDataLabels 2,False,True,False,True,False,False,False,False", "objChart.HasLegend = False",
        "objXL.Visible = True"}) {
    lines.push_back(line);
  }
  return lines;
}

// The pie chart's script for the first column of a result.
std::vector<std::string> PieScript(const Result& result) {
  // There is no caption row here: the data starts in row 1, with the row captions in A and the
  // first column's figures in B. The result needs at least one column, since values[row][0] is
  // read without a check.
  std::vector<std::string> lines = {"Const xlPie = 5"};
  for (const auto& line : ExportHeader()) lines.push_back(line);
  lines.push_back("line=1");
  for (std::size_t row = 0; row < result.rows.size(); ++row) {
    lines.push_back("objXL.Cells(line,1)=" + Quote(result.rows[row]));
    lines.push_back("objXL.Cells(line,2)=" + G(result.values[row][0]));
    lines.push_back("line = line + 1");
  }
  // In VBScript the minus binds tighter than &, so the range ends at row line-1. With 3 rows, line
  // is 4 and the chart covers A1:B3.
  for (const char* line : {"Set objChart = objWorkSheet.ChartObjects.Add(50,50,550,450).Chart",
                           "objChart.ChartWizard objWorkSheet.Range(\"A1:B\"& line-1),xlPie,1,2,1",
                           "objChart.HasLegend = False",
                           "objChart.ApplyDataLabels 2,False,True,True,False,True,False,False,False",
                           "objXL.Visible = True"}) {
    lines.push_back(line);
  }
  return lines;
}

// The figures of a cube workbook's pivot table next to those of its stored MDX on the cube.
void ExpectPivotMatchesCube(const std::string& home, const std::string& workbook, const std::string& cube) {
  // Row 2 of the hidden sheet holds the first definition: B2 the connection, C2 the MDX and D2 the
  // name of the sheet with the table. The stored MDX is run afresh on the cube, so the check holds
  // for whatever facts the cube was last built from.
  const auto definitions = SheetCells(workbook, "PelmarisPivotTables");
  ASSERT_TRUE(definitions.count("C2")) << "no stored definition in " << workbook;
  // The stored connection must name this very cube file; otherwise matching figures could come
  // from another one.
  EXPECT_NE(definitions.at("B2").find(cube), std::string::npos);
  const Result expected = Query(home, cube, definitions.at("C2"));
  ASSERT_FALSE(expected.rows.empty());
  // The comparison takes the table to start at A1, with column captions in row 1 from B on and
  // figures from row 2 on.
  const auto cells = SheetCells(workbook, definitions.at("D2"));
  for (std::size_t col = 0; col < expected.columns.size(); ++col) {
    // One letter is enough for up to 25 result columns, B to Z.
    const std::string letter(1, static_cast<char>('B' + col));
    EXPECT_EQ(cells.at(letter + "1"), expected.columns[col]);
    for (std::size_t row = 0; row < expected.rows.size(); ++row) {
      // Result row 0 stands in sheet row 2, below the captions, hence the offset.
      const std::string name = letter + std::to_string(row + 2);
      ASSERT_TRUE(cells.count(name)) << name;
      // The cell is decimal text parsed back to a number, so a small tolerance is allowed.
      EXPECT_NEAR(std::stod(cells.at(name)), expected.values[row][col], 1e-6) << name;
    }
  }
}

// The total of Unit Sales in a cube workbook's pivot table.
std::string TotalUnitSales(const std::string& workbook) {
  // Looks for the caption in B1 to J1, then for "Grand Total" in A2 to A99, and returns the text
  // of the cell where they cross. The result is empty when either is absent, so a comparison with
  // an expected total fails instead of throwing.
  const auto cells = SheetCells(workbook, "Sheet1");
  std::string column;
  for (char letter = 'B'; letter < 'K'; ++letter) {
    auto found = cells.find(std::string(1, letter) + "1");
    if (found != cells.end() && found->second == "Unit Sales") column = std::string(1, letter);
  }
  for (int row = 2; row < 100 && !column.empty(); ++row) {
    auto found = cells.find("A" + std::to_string(row));
    if (found != cells.end() && found->second == "Grand Total") return cells.at(column + std::to_string(row));
  }
  return {};
}

// One cube is built for the whole suite and shared by its tests. A test that rebuilds, moves or
// replaces the cube must do so on a copy in its own folder, or the later tests would see other
// figures.
class SpreadsheetWorkbooks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    suite_ = new TempFolder;
    BuildCube(suite_->Path().string(), kFoodMart);
  }
  // Deleting the folder object here ends its life with the suite, not at some later point of
  // program exit.
  static void TearDownTestSuite() { delete suite_; }
  static std::string Cube() { return suite_->File("sales.cub"); }
  static TempFolder* suite_;
};
TempFolder* SpreadsheetWorkbooks::suite_ = nullptr;

// Product families across and store states down. The sample cube gives 3 of each, and the fixed
// cell addresses in the tests below depend on that.
const char kStatesByFamily[] =
    "SELECT {[Product].[Family].Members} ON COLUMNS, {[Store].[State].Members} ON ROWS FROM [sales]";

TEST_F(SpreadsheetWorkbooks, ExportScriptsOfTheThreeViews) {
  TempFolder home;
  const Result result = Query(home.Path(), Cube(), kStatesByFamily);
  // Checked before anything else because addresses such as D4 and ranges such as $A$2:$A$4 below
  // hold only for a result of 3 by 3.
  ASSERT_EQ(result.rows.size(), 3u);
  ASSERT_EQ(result.columns.size(), 3u);
  struct View {
    const char* name;
    std::vector<std::string> lines;
  };
  const View views[] = {{"grid", GridScript(result)}, {"bar", BarScript(result)}, {"pie", PieScript(result)}};
  for (const auto& view : views) {
    SCOPED_TRACE(view.name);
    // Each view runs in a folder of its own, so the workbook found afterwards is the one this
    // script made and not that of the view before.
    TempFolder run_home;
    const std::string script = run_home.File("export_ABCDEFGH.vbs");
    WriteExportScript(script, view.lines);
    const auto run = RunProgram("wscript", {"//B", script}, run_home.Path());
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const std::string workbook = DisplayedWorkbook(run_home.Path());
    ASSERT_FALSE(workbook.empty());
    struct stat info {};
    ::stat(workbook.c_str(), &info);
    // The displayed workbook holds the user's figures, so only its owner may read or write it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const auto cells = SheetCells(workbook, "Sheet1");
    // The pie script writes no caption row, so its data begins one row higher than that of the
    // other two.
    const int first_row = std::string(view.name) == "pie" ? 1 : 2;
    for (std::size_t row = 0; row < result.rows.size(); ++row) {
      const std::string number = std::to_string(first_row + row);
      EXPECT_EQ(cells.at("A" + number), result.rows[row]);
      // Compared as text with G, since the script itself contained the rounded figure and the
      // workbook can hold no more digits than that.
      EXPECT_EQ(cells.at("B" + number), G(result.values[row][0]));
    }
    const std::string chart = FirstChartXml(workbook);
    if (std::string(view.name) == "grid") {
      EXPECT_EQ(cells.at("D1"), result.columns[2]);
      // The far corner of the table: row index 2 is sheet row 4 and column index 2 is column D. If
      // it is right, neither counter of the script drifted.
      EXPECT_EQ(cells.at("D4"), G(result.values[2][2]));
      EXPECT_TRUE(chart.empty());
    } else if (std::string(view.name) == "bar") {
      // Horizontal bars are marked in the chart XML by barDir "bar". Together with the checks
      // below, this shows that the kind, the categories, the last series and a series name all
      // arrived.
      EXPECT_NE(chart.find("<c:barDir val=\"bar\"/>"), std::string::npos);
      EXPECT_NE(chart.find("Sheet1!$A$2:$A$4"), std::string::npos);
      EXPECT_NE(chart.find("Sheet1!$D$2:$D$4"), std::string::npos);
      EXPECT_NE(chart.find("<c:v>" + result.columns[1] + "</c:v>"), std::string::npos);
    } else {
      EXPECT_NE(chart.find("<c:pieChart>"), std::string::npos);
      // Three rows from row 1 on, which matches the A1:B3 that the script passes to ChartWizard.
      EXPECT_NE(chart.find("Sheet1!$B$1:$B$3"), std::string::npos);
    }
  }
}

// A visible workbook goes to the desktop's program whenever there is a display, //B or not.
TEST_F(SpreadsheetWorkbooks, VisibleWorkbookOpensWithTheDesktopInEveryMode) {
  TempFolder home;
  const pelmaris::testing::StubOpener opener(home.File("bin"));
  WriteFile(home.File("show.vbs"), "Set xl = CreateObject(\"Excel.Application\")\r\nxl.Workbooks.Add\r\nxl.Cells(1,1) = 5\r\n"
                                   "xl.Visible = True\r\n");
  // PATH is read only once the opener exists and is then handed on explicitly, so a change the
  // opener makes to it reaches the scripts.
  const std::string path = std::getenv("PATH");
  struct Case {
    bool batch;
    const char* display;
  };
  // Batch mode with a display, no batch mode without a display, and neither restriction. The
  // middle case must open nothing.
  for (const Case& test : {Case{true, ":99"}, Case{false, ""}, Case{false, ":99"}}) {
    std::vector<std::string> arguments = {home.File("show.vbs")};
    // Host options must stand before the script name; what follows the name belongs to the script.
    if (test.batch) arguments.insert(arguments.begin(), {"/nologo", "//B"});
    const auto run = RunProgram("wscript", arguments, home.Path(), {{"PATH", path}, {"DISPLAY", test.display}});
    EXPECT_EQ(run.exit_code, 0) << run.output;
  }
  const auto opened = Lines(opener.Opened(2));
  // Three runs, two of them with a display, so exactly two files must have been opened.
  ASSERT_EQ(opened.size(), 2u);
  for (const auto& file : opened) {
    EXPECT_EQ(fs::path(file).parent_path(), home.Path() / "data" / "Pelmaris" / "Temp");
    EXPECT_EQ(SheetCells(file, "Sheet1").at("A1"), "5");
  }
}

// The option is for the script host; the mode and the file after the script name are the arguments
// opencube.vbs receives.
std::vector<std::string> OpenCube(const std::string& mode, const std::string& file) { return {"//B", kOpenCube, mode, file}; }

// A cube workbook with more than the pivot table: a note under it and a sheet of its own.
std::string MakeRichCubeWorkbook(const std::string& home, const std::string& cube) {
  const std::string book = home + "/book.xlsx";
  // The cube file is opened directly as a workbook, which makes the pivot table on the first
  // sheet. The note in A20 must lie below that table, and the added sheet gives the refresh tests
  // something outside it that has to survive.
  WriteFile(home + "/make.vbs",
            "Set xl = CreateObject(\"Excel.Application\")\r\n"
            "Set wb = xl.Workbooks.Open(\"" + cube + "\")\r\n"
            "wb.Worksheets(1).Cells(20, 1) = \"note under the table\"\r\n"
            "Set other = wb.Worksheets.Add\r\n"
            "other.Cells(1, 1) = \"kept as it is\"\r\n"
            "wb.SaveAs \"" + book + "\"\r\n");
  const auto run = RunProgram("cscript", {"//nologo", home + "/make.vbs"}, home);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return book;
}

// Finds a worksheet by a piece of its raw XML and returns the first match in name order, or an
// empty name. The rfind call with position 0 is a starts-with test.
std::string SheetPartOf(const std::map<std::string, std::string>& entries, const std::string& marker) {
  for (const auto& [name, bytes] : entries) {
    if (name.rfind("xl/worksheets/", 0) == 0 && bytes.find(marker) != std::string::npos) return name;
  }
  return {};
}

TEST_F(SpreadsheetWorkbooks, OpenCubeModesRefreshOnlyThePivotTable) {
  TempFolder home;
  const std::string cube = home.File("sales.cub");
  // The test rebuilds the cube later, so it works on a copy and leaves the suite's cube alone.
  fs::copy_file(Cube(), cube);
  // "cube": a new visible workbook holding the cube's figures.
  const auto made = RunProgram("wscript", {kOpenCube, "cube", cube}, home.Path());
  ASSERT_EQ(made.exit_code, 0) << made.output;
  const std::string shown = DisplayedWorkbook(home.Path());
  ASSERT_FALSE(shown.empty());
  ExpectPivotMatchesCube(home.Path(), shown, cube);
  const auto sheets = SheetStates(shown);
  // One sheet for the table and one for its definitions, which must be hidden from the user.
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[1], std::make_pair(std::string("PelmarisPivotTables"), std::string("hidden")));
  // The total for the full fact table. The later checks against the same number show that the
  // refreshed figures really are others.
  EXPECT_EQ(TotalUnitSales(shown), "266773");

  const std::string book = MakeRichCubeWorkbook(home.Path(), cube);
  // Every part is kept as bytes, so that after a refresh the untouched ones can be compared
  // exactly.
  const auto before = ZipEntries(book);
  // The note in A20 identifies the sheet with the pivot table, whatever number its part got.
  const std::string pivot_part = SheetPartOf(before, "<c r=\"A20\"");
  ASSERT_FALSE(pivot_part.empty());
  const std::string definitions_part = SheetPartName(book, "PelmarisPivotTables");
  // Runs from the note's cell to the end of the part; the comparison below cuts it off after the
  // cell's closing tag.
  const std::string note_cell = before.at(pivot_part).substr(before.at(pivot_part).find("<c r=\"A20\""));
  // Replaces sales.cub under the path stored in the workbook, so the figures in book.xlsx are now
  // out of date.
  BuildCube(home.Path(), FewerFacts(home.Path()));
  // The workbook shown earlier has to go, or the check below that nothing is displayed would find
  // it.
  fs::remove(shown);

  for (const char* mode : {"quick2", "full"}) {
    SCOPED_TRACE(mode);
    const std::string copy = home.File(std::string(mode) + ".xlsx");
    fs::copy_file(book, copy, fs::copy_options::overwrite_existing);
    const auto run = RunProgram("wscript", OpenCube(mode, copy), home.Path());
    ASSERT_EQ(run.exit_code, 0) << run.output;
    ExpectPivotMatchesCube(home.Path(), copy, cube);
    EXPECT_NE(TotalUnitSales(copy), "266773");
    const auto after = ZipEntries(copy);
    // With equal counts and each old name looked up in the new file, a refresh can neither add nor
    // drop a part.
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [name, bytes] : before) {
      // Only the sheet with the table and the definitions sheet, which stores the table's current
      // extent, may differ. Everything else must match byte for byte.
      if (name == pivot_part || name == definitions_part) continue;
      EXPECT_EQ(after.at(name), bytes) << name;
    }
    // The added 4 is the length of "</c>", so the whole cell with its markup is searched for, not
    // just its text.
    EXPECT_NE(after.at(pivot_part).find(note_cell.substr(0, note_cell.find("</c>") + 4)), std::string::npos);
    // No file of this name may remain beside the cube once the refresh is done.
    EXPECT_FALSE(fs::exists(home.File("sales_474DJDS2Z3Z.cub")));
    EXPECT_TRUE(DisplayedWorkbook(home.Path()).empty()) << "the application quit";
  }

  // "quick" leaves the file alone and shows the refreshed workbook.
  const std::string quick = home.File("quick.xlsx");
  fs::copy_file(book, quick);
  const auto run = RunProgram("wscript", OpenCube("quick", quick), home.Path());
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // The contents of all parts are compared, so this mode must not write even the pivot sheet back.
  EXPECT_EQ(ZipEntries(quick), before);
  ASSERT_FALSE(DisplayedWorkbook(home.Path()).empty());
  ExpectPivotMatchesCube(home.Path(), DisplayedWorkbook(home.Path()), cube);
}

TEST_F(SpreadsheetWorkbooks, FailedRefreshLeavesTheFileByteIdentical) {
  TempFolder home;
  const std::string cube = home.File("sales.cub");
  fs::copy_file(Cube(), cube);
  const std::string book = MakeRichCubeWorkbook(home.Path(), cube);
  {
    auto package = pelmaris::spreadsheet::XlsxPackage::Open(book);
    auto definitions = package->Definitions();
    ASSERT_EQ(definitions.size(), 1u);
    // The measure does not exist in the cube, so this workbook connects but fails when its query
    // runs.
    definitions[0].mdx = u"SELECT {[Measures].[No such measure]} ON COLUMNS FROM [sales]";
    package->SetDefinitions(definitions);
    package->SaveAs(home.File("broken_mdx.xlsx"));
  }
  // This copy still names sales.cub, which the next line moves away, so it fails at the
  // connection.
  fs::copy_file(book, home.File("missing_cube.xlsx"));
  fs::rename(cube, home.File("moved.cub"));
  // The workbook with the broken query needs a cube that can be opened; otherwise both cases would
  // fail for the same reason.
  fs::copy_file(home.File("moved.cub"), home.File("other.cub"));
  {
    auto package = pelmaris::spreadsheet::XlsxPackage::Open(home.File("broken_mdx.xlsx"));
    auto definitions = package->Definitions();
    // Points the definition at the cube that is still there. Saving under the name the package was
    // opened from works because SaveAs writes a temporary file and renames it.
    definitions[0].connection = u"Provider=MSOLAP;Data Source=" + pelmaris::core::Utf8ToUtf16(home.File("other.cub")) + u";";
    package->SetDefinitions(definitions);
    package->SaveAs(home.File("broken_mdx.xlsx"));
  }
  // Each file is paired with a text its error must contain: the name of the cube that is gone, or
  // the measure that is unknown.
  const std::pair<std::string, std::string> cases[] = {{"missing_cube.xlsx", "sales.cub"}, {"broken_mdx.xlsx", "No such measure"}};
  for (const auto& [name, message] : cases) {
    SCOPED_TRACE(name);
    // Read once before both modes, so damage left by the first would also show in the second.
    const std::string before = ReadFile(home.File(name));
    for (const char* mode : {"quick2", "full"}) {
      // cscript without //B, so that the error message is printed and can be checked.
      const auto run = RunProgram("cscript", {"//nologo", kOpenCube, mode, home.File(name)}, home.Path());
      EXPECT_EQ(run.exit_code, kRuntimeError);
      EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
      EXPECT_EQ(ReadFile(home.File(name)), before);
    }
  }
}

// The task runner's refresh script, without the lines that find and end an outside process.
std::string RefreshScript(const std::string& workbook) {
  // On Error Resume Next makes an error inside Refresh end that Sub and continue after the call,
  // so Save is not reached on a failure. The error text is stored before Quit, which lets the
  // script close the application first and then report and exit with 1.
  return "Dim xlapp,wshshell\r\n"
         "Set xlapp = CreateObject(\"excel.application\")\r\n"
         "Set wshshell = CreateObject(\"wscript.shell\")\r\n"
         "xlapp.Visible=True\r\n"
         "xlapp.DisplayAlerts = False\r\n"
         "xlapp.Interactive = False\r\n"
         "On Error Resume Next\r\n"
         "Refresh \"" + workbook + "\"\r\n"
         "Dim refreshError\r\n"
         "If Err.Number <> 0 Then refreshError = \"Error : \" & Err.Description\r\n"
         "xlapp.Quit\r\n"
         "Set xlapp = Nothing\r\n"
         "If refreshError <> \"\" Then\r\n"
         "  WScript.Echo refreshError\r\n"
         "  WScript.Quit 1\r\n"
         "End If\r\n"
         "WScript.Echo \"Successful\"\r\n"
         "Sub Refresh(cube)\r\n"
         "  Set workbook = xlapp.Workbooks.Open(cube)\r\n"
         "  For Each worksheet In workbook.Worksheets\r\n"
         "    For Each pivottable In worksheet.PivotTables\r\n"
         "      pivottable.Update\r\n"
         "    Next\r\n"
         "  Next\r\n"
         "  For Each worksheet In workbook.Charts\r\n"
         "    worksheet.PivotLayout.PivotTable.update\r\n"
         "  Next\r\n"
         "  workbook.Save\r\n"
         "  workbook.Close\r\n"
         "End Sub\r\n";
}

TEST_F(SpreadsheetWorkbooks, TaskRunnerRefreshScript) {
  TempFolder home;
  const std::string cube = home.File("sales.cub");
  fs::copy_file(Cube(), cube);
  const std::string book = MakeRichCubeWorkbook(home.Path(), cube);
  // New facts under the same cube path: the script must bring in these figures, not keep the ones
  // the workbook was saved with.
  BuildCube(home.Path(), FewerFacts(home.Path()));
  WriteFile(home.File("refresh.vbs"), RefreshScript(book));
  const auto run = RunProgram("cscript", {"//nologo", home.File("refresh.vbs")}, home.Path());
  EXPECT_EQ(run.exit_code, 0);
  // The whole output is compared, so any extra message counts as a failure too.
  EXPECT_EQ(run.output, "Successful\r\n");
  ExpectPivotMatchesCube(home.Path(), book, cube);
  // The script sets Visible to True, but it also quits, so no displayed workbook may remain.
  EXPECT_TRUE(DisplayedWorkbook(home.Path()).empty());

  WriteFile(home.File("missing.vbs"), RefreshScript(home.File("missing.xlsx")));
  const auto missing = RunProgram("cscript", {"//nologo", home.File("missing.vbs")}, home.Path());
  EXPECT_EQ(missing.exit_code, 1);
  // The text after "Error : " is the message XlsxPackage::Open raises for a file that is not
  // there, passed through Err.Description.
  EXPECT_NE(missing.output.find("Error : '" + home.File("missing.xlsx") + "' could not be found"), std::string::npos)
      << missing.output;
  EXPECT_EQ(missing.output.find("Successful"), std::string::npos);
}

// LibreOffice Calc as the reading and saving peer: each call with a profile of its own.
bool ConvertWithCalc(const std::string& home, const std::string& input, const std::string& filter, const std::string& out_dir) {
  // The counter gives each call its own profile folder, so no run picks up the settings or the
  // lock of an earlier one.
  static int calls = 0;
  const std::string profile = home + "/lo-profile-" + std::to_string(++calls);
  pelmaris::core::ProcessOptions options;
  options.argv = {u"soffice", CString(("-env:UserInstallation=file://" + profile).c_str()), u"--headless", u"--convert-to",
                  CString(filter.c_str()), u"--outdir", CString(out_dir.c_str()), CString(input.c_str())};
  // HOME points into the profile and DISPLAY is empty, so the run neither reads the user's own
  // settings nor reaches a screen.
  options.environment = {{u"HOME", CString(profile.c_str())}, {u"DISPLAY", u""}};
  options.stdout_file = CString((home + "/soffice.out").c_str());
  options.stderr_to_stdout = true;
  pelmaris::core::Process process;
  if (!process.Start(options)) return false;
  process.Wait();
  // True says only that soffice started and ended. Whether it wrote a file shows in out_dir, and
  // its messages are in soffice.out.
  return true;
}

// Every sheet of a workbook as CSV lines, UTF-8 (files <stem>-<sheet>.csv).
std::vector<std::string> CalcCsv(const std::string& home, const std::string& workbook, const std::string& sheet) {
  const std::string out = home + "/csv";
  fs::create_directories(out);
  EXPECT_TRUE(ConvertWithCalc(home, workbook, "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1", out));
  // For cubebook.xlsx and the sheet Sheet1 this reads csv/cubebook-Sheet1.csv. A second call for
  // the same workbook name replaces the earlier export.
  return Lines(ReadFile(out + "/" + fs::path(workbook).stem().string() + "-" + sheet + ".csv"));
}

// Starts with one empty field, so an empty line gives one field and "a,,b" gives three. Quotes are
// simply dropped and every comma separates, so this suits only captions and figures that contain
// neither.
std::vector<std::string> CsvFields(const std::string& line) {
  std::vector<std::string> fields(1);
  for (char ch : line) {
    if (ch == ',') {
      fields.emplace_back();
    } else if (ch != '"') {
      fields.back().push_back(ch);
    }
  }
  return fields;
}

// The Unit Sales figure of the "Grand Total" line of a pivot table as CSV (-1 when absent).
double CsvTotalUnitSales(const std::vector<std::string>& lines) {
  if (lines.empty()) return -1;
  const auto header = CsvFields(lines[0]);
  // When the caption is missing, column equals the number of header fields. The size test below
  // then rejects lines of that width, and the result is -1.
  const auto column = std::find(header.begin(), header.end(), "Unit Sales") - header.begin();
  for (const auto& line : lines) {
    const auto fields = CsvFields(line);
    if (fields[0] == "Grand Total" && column < static_cast<long>(fields.size())) return std::stod(fields[column]);
  }
  return -1;
}

TEST_F(SpreadsheetWorkbooks, CalcReadsAndSavesTheWorkbooks) {
  if (!fs::exists("/usr/bin/soffice")) PELMARIS_MISSING_PEER("LibreOffice Calc (/usr/bin/soffice)");
  TempFolder home;
  const Result result = Query(home.Path(), Cube(), kStatesByFamily);
  ASSERT_EQ(result.rows.size(), 3u);
  WriteExportScript(home.File("export.vbs"), GridScript(result));
  ASSERT_EQ(RunProgram("wscript", {"//B", home.File("export.vbs")}, home.Path()).exit_code, 0);
  const std::string grid = DisplayedWorkbook(home.Path());
  const auto grid_csv = CalcCsv(home.Path(), grid, "Sheet1");
  ASSERT_GE(grid_csv.size(), 4u);
  // The line begins with a comma because A1 is empty in the grid layout.
  EXPECT_EQ(grid_csv[0], "," + result.columns[0] + "," + result.columns[1] + "," + result.columns[2]);
  EXPECT_EQ(grid_csv[1], result.rows[0] + "," + G(result.values[0][0]) + "," + G(result.values[0][1]) + "," +
                             G(result.values[0][2]));
  // Removed so that the next DisplayedWorkbook call finds the cube workbook instead of the grid.
  fs::remove(grid);

  const std::string cube = home.File("sales.cub");
  fs::copy_file(Cube(), cube);
  ASSERT_EQ(RunProgram("wscript", OpenCube("cube", cube), home.Path()).exit_code, 0);
  const std::string made = home.File("cubebook.xlsx");
  // Gives the workbook a fixed name, which the CSV and the saved copy below take over, and moves
  // it out of the place where displayed workbooks are looked for.
  fs::rename(DisplayedWorkbook(home.Path()), made);
  EXPECT_EQ(CsvTotalUnitSales(CalcCsv(home.Path(), made, "Sheet1")), 266773);

  // Saved by Calc, rebuilt with other facts, refreshed by the stand-in, read by Calc again.
  const std::string saved_dir = home.File("saved");
  fs::create_directories(saved_dir);
  ASSERT_TRUE(ConvertWithCalc(home.Path(), made, "xlsx", saved_dir));
  const std::string saved = saved_dir + "/cubebook.xlsx";
  // ConvertWithCalc does not report a failed conversion, so the file itself is checked and the
  // program's output is shown.
  ASSERT_TRUE(fs::exists(saved)) << ReadFile(home.File("soffice.out"));
  BuildCube(home.Path(), FewerFacts(home.Path()));
  const auto run = RunProgram("wscript", OpenCube("quick2", saved), home.Path());
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // The file refreshed here was laid out by Calc, so this shows that the definitions sheet
  // survives another program's save and that the reader copes with its XML.
  ExpectPivotMatchesCube(home.Path(), saved, cube);
  // The query stored in the saved workbook gives the expected figures, and its last row is the
  // grand total compared below.
  const Result fewer = Query(home.Path(), cube, SheetCells(saved, "PelmarisPivotTables").at("C2"));
  const auto unit_sales = std::find(fewer.columns.begin(), fewer.columns.end(), "Unit Sales") - fewer.columns.begin();
  ASSERT_LT(unit_sales, static_cast<long>(fewer.columns.size()));
  EXPECT_EQ(CsvTotalUnitSales(CalcCsv(home.Path(), saved, "Sheet1")), fewer.values.back()[unit_sales]);
  // Proves that the smaller fact table changed the total; otherwise a refresh that did nothing
  // could pass.
  EXPECT_NE(fewer.values.back()[unit_sales], 266773);
}

}  // namespace
