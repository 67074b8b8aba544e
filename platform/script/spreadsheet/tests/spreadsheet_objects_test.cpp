// The stand-in's objects run by the real script engine in this process; workbooks are read
// back from disk with libzip and pugixml.
#include <gtest/gtest.h>
#include <zip.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/core/process.h"
#include "platform/core/registry.h"
#include "platform/core/tests/missing_peer.h"
#include "platform/core/text_codec.h"
#include "platform/script/host.h"
#include "platform/script/spreadsheet/cell_address.h"
#include "platform/script/spreadsheet/spreadsheet_registration.h"
#include "platform/script/spreadsheet/tests/spreadsheet_test_support.h"
#include "platform/script/spreadsheet/xlsx_package.h"

namespace {

using namespace spreadsheet_test;
using pelmaris::core::Utf16ToUtf8;
using pelmaris::core::Utf8ToUtf16;

// Checks the spreadsheet objects from the outside: a test builds a script as text, runs it in this
// process, and compares its output, its errors and the saved workbook with what is expected.
// RunText is the way into the engine, and Literal carries arbitrary text into a script. Saved
// files are read back through the support helpers, and in some tests also by openpyxl or
// LibreOffice Calc, so that a mistake shared by our writer and reader still shows. The address and
// cell text tests call their functions directly, without a script.
struct ScriptRun {
  int exit_code;
  std::string out;
  std::string err;
};

// Registers the objects on each call, so a test does not depend on another having run first. The
// host is new for each run and collects both output streams; script_path merely names the script,
// whose text is passed in directly.
ScriptRun RunText(const std::string& text) {
  pelmaris::spreadsheet::RegisterScriptObjects();
  pelmaris::script::StringHost host;
  pelmaris::script::RunOptions options;
  options.script_path = u"test.vbs";
  const auto result = pelmaris::script::RunScript(Utf8ToUtf16(text), host, options);
  return {result.exit_code, host.out.ToUtf8(), host.err.ToUtf8()};
}

// A script literal of any text: quotes doubled, line ends and control characters by Chr.
std::string Literal(const std::u16string& text) {
  // The result is an expression, not always a single literal: a, carriage return, b becomes "a" &
  // ChrW(13) & "b".
  std::string out = "\"";
  for (char16_t ch : text) {
    if (ch == u'"') {
      out += "\"\"";
    } else if (ch < 0x20 || ch > 0x7E) {
      // Closes the literal, adds the code unit as a decimal number and opens a new literal. It
      // works per UTF-16 unit, so U+1F600 becomes ChrW(55357) & ChrW(56832), and an unpaired
      // surrogate passes just as well.
      out += "\" & ChrW(" + std::to_string(ch) + ") & \"";
    } else {
      // Only 0x20 to 0x7E get here, so the narrowing loses nothing.
      out.push_back(static_cast<char>(ch));
    }
  }
  return out + "\"";
}

// References come in R1C1 or A1 style, with an optional sheet name in front. Names may be quoted,
// with inner quotes doubled.
TEST(SpreadsheetAddresses, ReferencesAndSheetNames) {
  struct Case {
    std::u16string text;
    bool ok;
    std::u16string sheet;
    pelmaris::spreadsheet::CellRange range;
  };
  // Ranges are listed as first row, first column, last row, last column, so R1C2:R5C2 is {1, 2, 5,
  // 2}. B5:A1 must come out with its corners sorted, as {1, 1, 5, 2}. Row 0 and column 16385 lie
  // just outside the sheet on either side.
  const Case cases[] = {
      {u"=Sheet1!R1C2:R5C2", true, u"Sheet1", {1, 2, 5, 2}},
      {u"=Sheet1!R2C1:R5C1", true, u"Sheet1", {2, 1, 5, 1}},
      {u"=Sheet1!R1C3", true, u"Sheet1", {1, 3, 1, 3}},
      {u"='My ''big'' sheet'!$A$1:$B$3", true, u"My 'big' sheet", {1, 1, 3, 2}},
      {u"B5:A1", true, u"", {1, 1, 5, 2}},
      {u"=Sheet1!R0C1", false, u"", {}},
      {u"=Sheet1!R1C16385", false, u"", {}},
      {u"=Sheet1!", false, u"", {}},
      {u"Unit Sales", false, u"", {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(Utf16ToUtf8(test.text));
    auto parsed = pelmaris::spreadsheet::ParseReference(test.text);
    // An assertion, not an expectation: the lines below dereference the result.
    ASSERT_EQ(parsed.has_value(), test.ok);
    if (!parsed) continue;
    EXPECT_EQ(parsed->sheet, test.sheet);
    EXPECT_EQ(parsed->range.first_row, test.range.first_row);
    EXPECT_EQ(parsed->range.first_col, test.range.first_col);
    EXPECT_EQ(parsed->range.last_row, test.range.last_row);
    EXPECT_EQ(parsed->range.last_col, test.range.last_col);
  }
  // Each of the seven characters a sheet name cannot hold becomes an underscore, long names are
  // cut to 31 characters, enclosing quotes go, and an empty name gets a default.
  const std::pair<std::u16string, std::u16string> names[] = {
      {u"Sales", u"Sales"},
      {u"a:b\\c/d?e*f[g]h", u"a_b_c_d_e_f_g_h"},
      {u"An extremely long sheet name over thirty-one", u"An extremely long sheet name ov"},
      {u"'quoted'", u"quoted"},
      {u"", u"Sheet"},
  };
  for (const auto& [name, expected] : names) EXPECT_EQ(pelmaris::spreadsheet::SanitizeSheetName(name), expected);
}

// A literal "_xHHHH" is escaped only where "_" follows it as written: a "_" of the text, or the
// escape of a control character.
TEST(SpreadsheetAddresses, CellTextEscapesRoundTrip) {
  // First the text of the cell, then its form in the file. In "_x0041_ stays" the first underscore
  // is written as _x005F_, so decoding gives back that underscore and leaves x0041_ alone. In
  // "_x0041" before a carriage return, the underscore opening _x000D_ would complete the look of
  // an escape, so it needs the same treatment. _x12_ has too few digits and _xABCG_ a letter that
  // is no hex digit, so both stay. Surrogates are escaped only when unpaired.
  const struct {
    std::u16string text;
    std::u16string written;
  } cases[] = {
      {u"plain", u"plain"},
      {u"a\rb", u"a_x000D_b"},
      {u"tab\tand\x01", u"tab\tand_x0001_"},
      {u"_x0041_ stays", u"_x005F_x0041_ stays"},
      {u"_x0041\rend", u"_x005F_x0041_x000D_end"},
      {u"code_x00e9\x01", u"code_x005F_x00e9_x0001_"},
      {u"_x0041__x0042_", u"_x005F_x0041__x005F_x0042_"},
      {u"\x01x0041_", u"_x0001_x0041_"},
      {u"_x0041 _x12_ _xABCG_ _x0041", u"_x0041 _x12_ _xABCG_ _x0041"},
      {u"a\xFFFF" u"b\xFFFE", u"a_xFFFF_b_xFFFE_"},
      {u"\xDC00lone\xD800", u"_xDC00_lone_xD800_"},
      {u"pair \xD83D\xDE00 kept", u"pair \xD83D\xDE00 kept"},
      {u"turned \xDE00\xD83D", u"turned _xDE00__xD83D_"},
      {u"two highs \xD83D\xD83D\xDE00", u"two highs _xD83D_\xD83D\xDE00"},
      {u"_x0041\xFFFF", u"_x005F_x0041_xFFFF_"},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(pelmaris::spreadsheet::EncodeCellText(each.text), each.written);
    // Decoding must go over the text once: a second pass would turn the restored _x0041_ into the
    // letter A.
    EXPECT_EQ(pelmaris::spreadsheet::DecodeCellText(each.written), each.text);
  }
}

// Writes through both the application and the worksheet, to see that objXL.Cells reaches the same
// sheet as objWorkSheet.Cells.
TEST(SpreadsheetObjects, CellsArriveExactlyWithFormatsAndSafeSheetNames) {
  TempFolder folder;
  // Holds markup, an entity, quotes, formula-like text, a character beyond the 16-bit range and a
  // line end, each of which careless escaping would alter.
  const std::u16string nasty = u"<b>&amp; \"quoted\" =SUM(A1) \u20AC \U0001F600\r\nnext";
  const std::string script =
      "Set objXL = CreateObject(\"Excel.Application\")\r\n"
      "Set objWorkBook = objXL.WorkBooks.Add\r\n"
      "Set objWorkSheet = objWorkBook.WorkSheets(1)\r\n"
      "objWorkSheet.Name = \"Sales: 1997/Q1 [all] of the long long name\"\r\n"
      "objXL.Cells(1,1)=" + Literal(nasty) + "\r\n"
      "objXL.Cells(1,2)=1234567.5\r\n"
      "objXL.Cells(2,1)=\"=1+1\"\r\n"
      "objWorkSheet.Cells(2,2).Value = 42\r\n"
      "objWorkSheet.Range(\"B1:B2\").NumberFormat = \"#,##0.00\"\r\n"
      "objWorkSheet.Cells(1,1).Font.Bold = True\r\n"
      "WScript.Echo objWorkSheet.Name & \"|\" & objWorkSheet.Cells(1,2).NumberFormat & \"|\" & objXL.Cells(2,2)\r\n"
      "objWorkBook.SaveAs \"" + folder.File("grid.xlsx") + "\"\r\n";
  const auto run = RunText(script);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The colon, the slash and both brackets became underscores before the cut at 31 characters. The
  // last value is echoed without .Value, so it also exercises the default member of a range.
  EXPECT_EQ(run.out, "Sales_ 1997_Q1 _all_ of the lon|#,##0.00|42\r\n");
  const auto cells = SheetCells(folder.File("grid.xlsx"), "Sales_ 1997_Q1 _all_ of the lon");
  EXPECT_EQ(cells.at("A1"), Utf16ToUtf8(nasty));
  EXPECT_EQ(cells.at("B1"), "1234567.5");
  // A text that starts with an equals sign stays a text.
  EXPECT_EQ(cells.at("A2"), "=1+1");
  EXPECT_EQ(cells.at("B2"), "42");
  // Looks at the raw XML, since the cell values alone would not tell whether a formula element
  // stands beside them.
  const std::string sheet = ZipEntries(folder.File("grid.xlsx")).at("xl/worksheets/sheet1.xml");
  EXPECT_EQ(sheet.find("<f>"), std::string::npos) << "no formula is ever written from data";
  EXPECT_NE(ZipEntries(folder.File("grid.xlsx")).at("xl/styles.xml").find("#,##0.00"), std::string::npos);
}

// The bar chart export of a two-axis result, as the browser writes it, saved instead of shown.
TEST(SpreadsheetObjects, BarChartFromReferenceTexts) {
  TempFolder folder;
  // Row 1 holds the series names and column 1 the categories. After the data both line and col are
  // 4, so the loop makes two series, for columns 2 and 3, each over rows 2 to 3.
  const std::string script = R"(Const xlBarClustered = 57
Const xlCategory = 1
Set objXL = CreateObject("Excel.Application")
Set objWorkBook = objXL.WorkBooks.Add
If objWorkBook.WorkSheets.Count=0 Then
  objWorkBook.WorkSheets.Add
End if
Set objWorkSheet = objWorkBook.WorkSheets(1)
objWorkSheet.Activate
line=2
col=2
objXL.Cells(line,1)="Canada"
objXL.Cells(1,col)="Drink"
objXL.Cells(line,col)=1000
col = col + 1
objXL.Cells(1,col)="Food"
objXL.Cells(line,col)=2000
col = col + 1
line = line + 1
col=2
objXL.Cells(line,1)="USA"
objXL.Cells(line,col)=3000
col = col + 1
objXL.Cells(line,col)=-4000
col = col + 1
line = line + 1
Set objChart = objWorkSheet.ChartObjects.Add(50,50,550,450).Chart
objChart.ChartType = xlBarClustered
For c=2 To col-1
  objChart.SeriesCollection.NewSeries
  objChart.SeriesCollection(c-1).Values = "=" & objWorkSheet.Name & "!R2C" & c & ":R" & (line-1) & "C" & c
  objChart.SeriesCollection(c-1).XValues = "=" & objWorkSheet.Name & "!R2C1:R" & (line-1) & "C1"
  objChart.SeriesCollection(c-1).Name =  "=" & objWorkSheet.Name & "!R1C" & c
Next
objChart.Axes(xlCategory).ReversePlotOrder = True
objChart.HasTitle = False
objChart.ApplyDataLabels 2,False,True,False,True,False,False,False,False
objChart.HasLegend = False
WScript.Echo objChart.SeriesCollection.Count & "|" & objChart.SeriesCollection(2).Values & "|" & objChart.ChartType
)" "objWorkBook.SaveAs \"" + folder.File("bar.xlsx") + "\"\r\n";
  const auto run = RunText(script);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Values gives back the reference text as it was assigned, not the numbers it points to.
  EXPECT_EQ(run.out, "2|=Sheet1!R2C3:R3C3|57\r\n");
  const std::string chart = FirstChartXml(folder.File("bar.xlsx"));
  EXPECT_NE(chart.find("<c:barDir val=\"bar\"/>"), std::string::npos);
  // The R1C1 references appear in A1 style in the file: R2C1:R3C1 is $A$2:$A$3, and the name at
  // R1C3 is $C$1.
  EXPECT_NE(chart.find("Sheet1!$A$2:$A$3"), std::string::npos);
  EXPECT_NE(chart.find("Sheet1!$C$2:$C$3"), std::string::npos);
  EXPECT_NE(chart.find("Sheet1!$C$1"), std::string::npos);
  // The fifth argument of ApplyDataLabels asks for the series name.
  EXPECT_NE(chart.find("<c:showSerName val=\"1\"/>"), std::string::npos);
  EXPECT_NE(chart.find("<c:autoTitleDeleted val=\"1\"/>"), std::string::npos);
  EXPECT_EQ(chart.find("<c:legend>"), std::string::npos);
  // The categories run down the chart from the first row, as in the browser.
  const auto cat_axis = chart.find("<c:catAx>");
  // Asserted because a search that starts at npos finds nothing and would blur the cause of the
  // failure below.
  ASSERT_NE(cat_axis, std::string::npos);
  EXPECT_NE(chart.find("<c:orientation val=\"maxMin\"/>", cat_axis), std::string::npos);
  // The first reversed axis in the whole chart is the one found after the category axis begins, so
  // no axis written before it is reversed.
  EXPECT_EQ(chart.find("<c:orientation val=\"maxMin\"/>"), chart.find("<c:orientation val=\"maxMin\"/>", cat_axis));
}

TEST(SpreadsheetObjects, PieChartThroughTheChartWizard) {
  TempFolder folder;
  // line is 3 when the wizard runs. Subtraction binds tighter than &, so the source is "A1:B2",
  // with the labels in column A and the numbers in column B.
  const std::string script = R"(Const xlPie = 5
Set objXL = CreateObject("Excel.Application")
Set objWorkBook = objXL.WorkBooks.Add
Set objWorkSheet = objWorkBook.WorkSheets(1)
objWorkSheet.Activate
line=1
objXL.Cells(line,1)="Canada"
objXL.Cells(line,2)=7
line = line + 1
objXL.Cells(line,1)="USA"
objXL.Cells(line,2)=13
line = line + 1
Set objChart = objWorkSheet.ChartObjects.Add(50,50,550,450).Chart
objChart.ChartWizard objWorkSheet.Range("A1:B"& line-1),xlPie,1,2,1
objChart.HasLegend = False
objChart.ApplyDataLabels 2,False,True,True,False,True,False,False,False
)" "objWorkBook.SaveAs \"" + folder.File("pie.xlsx") + "\"\r\n";
  const auto run = RunText(script);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string chart = FirstChartXml(folder.File("pie.xlsx"));
  EXPECT_NE(chart.find("<c:pieChart>"), std::string::npos);
  // The wizard gets a single range and must split it by itself into categories and values.
  EXPECT_NE(chart.find("Sheet1!$A$1:$A$2"), std::string::npos);
  EXPECT_NE(chart.find("Sheet1!$B$1:$B$2"), std::string::npos);
  // The label arguments differ from those of the bar chart: leader lines and category names are
  // on, series names and values are off.
  EXPECT_NE(chart.find("<c:showCatName val=\"1\"/>"), std::string::npos);
  EXPECT_NE(chart.find("<c:showLeaderLines val=\"1\"/>"), std::string::npos);
  EXPECT_EQ(chart.find("<c:showVal val=\"1\"/>"), std::string::npos);
}

// Each case must end the script with a runtime error, and the text must tell its writer what was
// wrong.
TEST(SpreadsheetObjects, ErrorsNameTheMemberOrTheProblem) {
  struct Case {
    std::string line;
    std::string message;
  };
  // Cells(0,1) fails because rows count from 1. The index -2147483648 is the smallest 32-bit int,
  // from which 1 cannot be taken to get a 0-based position without overflow.
  const Case cases[] = {
      {"objXL.Recalculate", "Object doesn't support this property or method: 'Recalculate'"},
      {"Set w = objXL.Workbooks.Add : w.Worksheets(1).Protect", "Object doesn't support this property or method: 'Protect'"},
      {"x = objXL.Cells(1,1)", "There is no active sheet"},
      {"Set w = objXL.Workbooks.Add : w.Save", "has no file yet"},
      {"Set w = objXL.Workbooks.Add : w.Worksheets(1).Cells(0,1) = 1", "object-defined error"},
      {"Set w = objXL.Workbooks.Add : Set c = w.Worksheets(1).ChartObjects.Add(1,1,100,100).Chart : c.ChartType = 4",
       "chart type 4"},
      {"Set w = objXL.Workbooks.Add : Set c = w.Worksheets(1).ChartObjects.Add(1,1,100,100).Chart : "
       "c.SeriesCollection.NewSeries : c.SeriesCollection(1).Values = \"=Nowhere!R1C1:R2C1\"",
       "Unable to set the Values property"},
      // Positions and indices beyond any sheet are refused, not wrapped.
      {"Set w = objXL.Workbooks.Add : w.Worksheets(1).ChartObjects.Add 1e300, 1, 100, 100", "Invalid procedure call or argument"},
      {"Set w = objXL.Workbooks.Add : w.Worksheets(1).ChartObjects.Add 1, 1, 100, 1e300", "Invalid procedure call or argument"},
      {"Set w = objXL.Workbooks.Add : Set s = w.Worksheets(-2147483648)", "Subscript out of range"},
      {"Set w = objXL.Workbooks(-2147483648)", "Subscript out of range"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.line);
    // A run of its own for each case, so no workbook left by one case can supply the active sheet
    // that another must lack.
    const auto run = RunText("Set objXL = CreateObject(\"Excel.Application\")\r\n" + test.line + "\r\n");
    EXPECT_EQ(run.exit_code, pelmaris::script::kExitRuntimeError);
    // Searches for a part of the message, as the host may put the position and source of the error
    // around it.
    EXPECT_NE(run.err.find(test.message), std::string::npos) << run.err;
  }
  // The lower-case name shows that objects are found in any case.
  const auto version = RunText("Set x = CreateObject(\"excel.application\")\r\nWScript.Echo x.Version & \"|\" & (x.Hwnd <> 0)\r\n");
  EXPECT_EQ(version.out, "16.0|True\r\n");
  // RunText has registered this value, which other programs read to learn the installed version.
  auto curver = pelmaris::core::Registry::Current().QueryValue(pelmaris::core::RegistryRoot::ClassesRoot,
                                                               u"Excel.Application\\CurVer", u"");
  ASSERT_TRUE(curver.has_value());
  EXPECT_EQ(curver->text, CString(u"Excel.Application.16"));
}

// A zip whose directory claims an entry far larger than any workbook.
void WriteZipBomb(const std::string& path) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  // Static, because libzip does not copy the buffer: it reads it when the archive is closed, and
  // the last argument of 0 leaves the memory with us.
  static const std::string kFill(4096, 'x');
  for (const char* name : {"[Content_Types].xml", "xl/worksheets/sheet1.xml"}) {
    const zip_int64_t index = zip_file_add(archive, name, zip_source_buffer(archive, kFill.data(), kFill.size(), 0), 0);
    zip_set_file_compression(archive, index, ZIP_CM_DEFLATE, 9);
  }
  zip_close(archive);
  // libzip writes true sizes, so the false ones have to be put into the finished file.
  std::string bytes = ReadFile(path);
  // Patch the uncompressed size (offset 22 in a local header, 24 in a central entry) to 3 GB.
  const std::string sizes("\x00\x00\x00\xB0", 4);
  // Both places that state the size are changed, so that the local headers and the central
  // directory agree with each other.
  for (const std::string& signature : {std::string("PK\x03\x04", 4), std::string("PK\x01\x02", 4)}) {
    for (std::size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 4)) {
      // The third byte tells the two records apart: 3 in a local header, 1 in a central entry.
      bytes.replace(at + (signature[2] == 3 ? 22 : 24), 4, sizes);
    }
  }
  WriteFile(path, bytes);
}

// Opening must fail with a message that names the file and the reason, and the bytes on disk must
// stay as they were.
TEST(SpreadsheetObjects, DamagedFilesAreRefusedAndLeftAlone) {
  TempFolder folder;
  // A real workbook to damage.
  ASSERT_EQ(RunText("Set x = CreateObject(\"Excel.Application\")\r\nSet w = x.Workbooks.Add\r\nx.Cells(1,1) = 1\r\n"
                "w.SaveAs \"" + folder.File("good.xlsx") + "\"\r\n").exit_code, 0);
  const std::string good = ReadFile(folder.File("good.xlsx"));
  // A zip keeps its directory at the end, so the first half has none.
  WriteFile(folder.File("truncated.xlsx"), good.substr(0, good.size() / 2));
  // The length is given because the signature is binary and not meant to be measured as a C
  // string.
  WriteFile(folder.File("legacy.xls"), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(512, '\0'));
  WriteFile(folder.File("text.xlsx"), "just some text, not a package");
  WriteZipBomb(folder.File("bomb.xlsx"));
  {
    int error = 0;
    zip_t* archive = zip_open(folder.File("other.xlsx").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // A readable zip that holds no workbook, which tells a wrong kind of package from a damaged
    // one.
    zip_file_add(archive, "word/document.xml", zip_source_buffer(archive, "<w/>", 4, 0), 0);
    zip_close(archive);
  }
  // missing.xlsx is never created; the others were written above.
  const std::pair<std::string, std::string> cases[] = {
      {"missing.xlsx", "could not be found"},
      {"truncated.xlsx", "is damaged"},
      {"legacy.xls", "legacy .xls"},
      {"text.xlsx", "is damaged"},
      {"bomb.xlsx", "beyond 1 GB"},
      {"other.xlsx", "is not an .xlsx workbook"},
  };
  for (const auto& [name, message] : cases) {
    SCOPED_TRACE(name);
    const std::string before = ReadFile(folder.File(name));
    // Open raises the error and ends the script, so w.Save does not run.
    const auto run = RunText("Set x = CreateObject(\"Excel.Application\")\r\nSet w = x.Workbooks.Open(\"" + folder.File(name) +
                         "\")\r\nw.Save\r\n");
    EXPECT_EQ(run.exit_code, pelmaris::script::kExitRuntimeError);
    EXPECT_NE(run.err.find(folder.File(name)), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(folder.File(name)), before);
  }
  // A workbook without pivot tables opens and saves unchanged in every part.
  const auto entries = ZipEntries(folder.File("good.xlsx"));
  const auto run = RunText("Set x = CreateObject(\"Excel.Application\")\r\nSet w = x.Workbooks.Open(\"" + folder.File("good.xlsx") +
                       "\")\r\nWScript.Echo w.Worksheets.Count & w.Worksheets(1).PivotTables.Count\r\nw.Save\r\n");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Not ten but two counts joined by &: 1 worksheet and 0 pivot tables.
  EXPECT_EQ(run.out, "10\r\n");
  EXPECT_EQ(ZipEntries(folder.File("good.xlsx")), entries);
}

// What openpyxl reads of a workbook: per row of the first sheet, the repr of column B's number
// and column A's text, tab-separated.
std::vector<std::pair<std::string, std::string>> ReadWithOpenpyxl(const std::string& xlsx, const std::string& folder) {
  const std::string program = folder + "/read.py";
  // repr gives the shortest digits that read back as the same double. unicode_escape turns tabs
  // and line ends of a caption into visible escapes, so each row stays on one line with one real
  // tab.
  WriteFile(program,
            "import sys, openpyxl\n"
            "sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
            "with open(sys.argv[2], 'w', encoding='utf-8', newline='') as out:\n"
            "    for a, b in sheet.iter_rows(min_col=1, max_col=2, values_only=True):\n"
            "        out.write(repr(b) + '\\t' + a.encode('unicode_escape').decode('ascii') + '\\n')\n");
  const std::string listing = folder + "/read.txt";
  const std::string command = "/usr/bin/python3 " + program + " " + xlsx + " " + listing + " 2>" + folder + "/read.err";
  // A failed reader gives an empty list, which the caller's check of the row count catches;
  // read.err then holds the reason.
  if (std::system(command.c_str()) != 0) return {};
  std::vector<std::pair<std::string, std::string>> rows;
  std::istringstream in(ReadFile(listing));
  for (std::string line; std::getline(in, line);) {
    // The number comes first and its repr has no tab, so the first tab is the separator.
    const std::size_t tab = line.find('\t');
    rows.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  return rows;
}

// The browser's export: every number reads back as the very Double the cube gave, though
// libxlsxwriter writes 16 digits; every caption is whole, control characters and NUL as the
// format escapes them, so that no cell and no row after it is cut.
TEST(SpreadsheetObjects, ExportedNumbersAndCaptionsReadBackWhole) {
  if (!std::filesystem::exists("/usr/lib/python3/dist-packages/openpyxl")) {
    PELMARIS_MISSING_PEER("python3-openpyxl for /usr/bin/python3");
  }
  TempFolder folder;
  std::vector<double> values;
  // A fixed start makes the sequence the same in every run, so a failure can be repeated.
  std::uint64_t state = 76;
  for (int i = 0; i < 32; ++i) {
    // Unsigned arithmetic wraps modulo 2^64, which the generator relies on.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const double magnitude[] = {3.553849162036102e18, 41700458170860.5471, 123456789012345.67, 0.1};
    // The shift leaves 24 bits, and dividing by 2^24 gives a fraction from 0 up to but not
    // including 1. Each magnitude is thus scaled by 1 to 2, for example 0.1 up to 0.2, which fills
    // the low digits.
    values.push_back(magnitude[i % 4] * (1 + static_cast<double>(state >> 40) / (1ull << 24)));
  }
  // The NUL is added as a character, since a literal passed as a pointer would end there.
  const std::u16string captions[] = {std::u16string(u"Ko") + u'\0' + u"šice", u"tab\tbell\aend", u"_x0041_ stays"};
  std::string script =
      "Set objXL = CreateObject(\"Excel.Application\")\r\nSet objWorkBook = objXL.WorkBooks.Add\r\n";
  int needing_17 = 0;
  for (std::size_t row = 0; row < values.size(); ++row) {
    char text[32], sixteen[32];
    // to_chars writes the shortest text that reads back exactly, so the script itself loses no
    // digit.
    const std::string number(text, std::to_chars(text, text + sizeof text, values[row]).ptr);
    std::snprintf(sixteen, sizeof sixteen, "%.16G", values[row]);
    // Counts the values that 16 digits would change; without at least one the test would prove
    // nothing.
    needing_17 += std::strtod(sixteen, nullptr) != values[row];
    const std::string at = std::to_string(row + 1);
    // The row number in the caption makes each text different, so a lost or shifted row cannot go
    // unnoticed.
    script += "objXL.Cells(" + at + ",1)=" + Literal(captions[row % 3] + u" " + Utf8ToUtf16(at)) + "\r\n";
    script += "objXL.Cells(" + at + ",2)=" + number + "\r\n";
  }
  ASSERT_GT(needing_17, 0) << "the values must include some that 16 digits do not hold";
  script += "objWorkBook.SaveAs \"" + folder.File("export.xlsx") + "\"\r\n";
  const auto run = RunText(script);
  ASSERT_EQ(run.exit_code, 0) << run.err;

  const auto rows = ReadWithOpenpyxl(folder.File("export.xlsx"), folder.Path().string());
  ASSERT_EQ(rows.size(), values.size()) << ReadFile(folder.File("read.err"));
  // openpyxl leaves the escapes of control characters as they stand and reads a protected
  // literal back as the literal.
  const std::string escaped[] = {"Ko_x0000_\\u0161ice", "tab\\tbell_x0007_end", "_x0041_ stays"};
  for (std::size_t row = 0; row < values.size(); ++row) {
    SCOPED_TRACE(row + 1);
    // Compared as doubles for exact equality, with no tolerance.
    EXPECT_EQ(std::strtod(rows[row].first.c_str(), nullptr), values[row]) << rows[row].first;
    EXPECT_EQ(rows[row].second, escaped[row % 3] + " " + std::to_string(row + 1));
  }
  const auto cells = SheetCells(folder.File("export.xlsx"), "Sheet1");
  EXPECT_EQ(pelmaris::spreadsheet::DecodeCellText(Utf8ToUtf16(cells.at("A1"))), captions[0] + u" 1");
}

}  // namespace

namespace {

// The first sheet of a workbook as LibreOffice Calc writes it as CSV (UTF-8, every text quoted).
std::string CalcCsv(const TempFolder& folder, const std::string& name) {
  // A profile inside the test's folder keeps Calc away from the user's settings and from an
  // instance that is already running.
  const std::string profile = folder.File("lo-profile");
  pelmaris::core::ProcessOptions options;
  options.argv = {u"soffice", CString(("-env:UserInstallation=file://" + profile).c_str()), u"--headless", u"--convert-to",
                  u"csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1", u"--outdir",
                  CString(folder.File("csv").c_str()), CString(folder.File(name + ".xlsx").c_str())};
  options.environment = {{u"HOME", CString(profile.c_str())}, {u"DISPLAY", u""}};
  options.stdout_file = CString(folder.File("soffice.out").c_str());
  options.stderr_to_stdout = true;
  pelmaris::core::Process calc;
  // An empty result makes the caller's comparison fail, and the caller then prints soffice.out.
  if (!calc.Start(options)) return {};
  if (!calc.Wait(std::chrono::minutes(2))) {
    calc.Terminate();
    // Records the failure without leaving the function, which has a value to return.
    ADD_FAILURE() << "LibreOffice did not end within two minutes";
    return {};
  }
  // The sheet's name is part of the output file, so texts.xlsx gives csv/texts-Sheet1.csv.
  return ReadFile(folder.File("csv/" + name + "-Sheet1.csv"));
}

// Texts that hold "_x" and four hex digits beside a control character or a "_" come back as
// written: from our own reading of the workbook and from LibreOffice Calc's, whose CSV (quotes
// taken out) must hold each text on a line of its own.
TEST(SpreadsheetObjects, TextsLikeEscapesReadBackAsWritten) {
  if (!std::filesystem::exists("/usr/bin/soffice")) PELMARIS_MISSING_PEER("LibreOffice Calc (/usr/bin/soffice)");
  TempFolder folder;
  // "_x005F_x0041_x000D_" is a cell text that already looks encoded and must not be decoded once
  // too often. The text ending in b is split in two because b is a hex digit and would extend
  // \x1F.
  const std::u16string texts[] = {u"_x0041\rend", u"code_x00e9\x01", u"_x0041_ stays", u"a_x0041__x0042_\x1F" u"b",
                                  u"_x005F_x0041_x000D_", u"\x01x0041_"};
  std::string script = "Set objXL = CreateObject(\"Excel.Application\")\r\nSet objWorkBook = objXL.WorkBooks.Add\r\n";
  for (std::size_t row = 0; row < std::size(texts); ++row) {
    script += "objXL.Cells(" + std::to_string(row + 1) + ",1)=" + Literal(texts[row]) + "\r\n";
  }
  script += "objWorkBook.SaveAs \"" + folder.File("texts.xlsx") + "\"\r\n";
  const auto run = RunText(script);
  ASSERT_EQ(run.exit_code, 0) << run.err;

  const auto cells = SheetCells(folder.File("texts.xlsx"), "Sheet1");
  std::string expected_csv;
  for (std::size_t row = 0; row < std::size(texts); ++row) {
    EXPECT_EQ(cells.at("A" + std::to_string(row + 1)), Utf16ToUtf8(texts[row]));
    // The line feed is the row end of the CSV; a carriage return inside a text stays within its
    // line.
    expected_csv += Utf16ToUtf8(texts[row]) + "\n";
  }

  std::string csv = CalcCsv(folder, "texts");
  // None of the texts holds a quote, so every quote removed here is one that Calc added.
  std::erase(csv, '"');
  EXPECT_EQ(csv, expected_csv) << ReadFile(folder.File("soffice.out"));
}

// Every UTF-16 code unit XML 1.0 cannot hold, each in a cell of its own between two markers:
// the workbook is well-formed for openpyxl and LibreOffice Calc, which lose no cell after it,
// and each text reads back as itself (through the format's escapes) in our reader and openpyxl.
TEST(SpreadsheetObjects, EveryCharacterXmlCannotHoldRoundTrips) {
  if (!std::filesystem::exists("/usr/lib/python3/dist-packages/openpyxl")) {
    PELMARIS_MISSING_PEER("python3-openpyxl for /usr/bin/python3");
  }
  TempFolder folder;
  std::vector<std::u16string> texts;
  // Tab and line feed are left out because XML holds them as they are. Carriage return stays in: a
  // parser would turn a bare one into a line feed, so it needs the escape too.
  for (unsigned code = 0; code < 0x20; ++code) {
    if (code != u'\t' && code != u'\n') texts.push_back(u"<" + std::u16string(1, static_cast<char16_t>(code)) + u">");
  }
  for (unsigned code : {0xFFFEu, 0xFFFFu}) texts.push_back(u"<" + std::u16string(1, static_cast<char16_t>(code)) + u">");
  // Between the two markers each surrogate is unpaired, which makes 2048 cells.
  for (unsigned code = 0xD800; code <= 0xDFFF; ++code) {
    texts.push_back(u"<" + std::u16string(1, static_cast<char16_t>(code)) + u">");
  }
  texts.push_back(u"<\xDE00\xD83D\xFFFF\xD83D\xDE00>");  // a turned pair beside a whole one
  // The last cell starts differently from all the others, so its arrival shows that nothing before
  // it cut the sheet short.
  texts.push_back(u"S");
  std::string script = "Set objXL = CreateObject(\"Excel.Application\")\r\nSet objWorkBook = objXL.WorkBooks.Add\r\n";
  for (std::size_t row = 0; row < texts.size(); ++row) {
    script += "objXL.Cells(" + std::to_string(row + 1) + ",1).Value=" + Literal(texts[row]) + "\r\n";
  }
  script += "objWorkBook.SaveAs \"" + folder.File("forbidden.xlsx") + "\"\r\n";
  const auto run = RunText(script);
  ASSERT_EQ(run.exit_code, 0) << run.err;

  const auto cells = SheetTexts(folder.File("forbidden.xlsx"), "Sheet1");
  // Must hold before the loop, where at() throws for a missing cell.
  ASSERT_EQ(cells.size(), texts.size());
  for (std::size_t row = 0; row < texts.size(); ++row) {
    EXPECT_EQ(cells.at("A" + std::to_string(row + 1)), texts[row]) << "row " << row + 1;
  }

  // openpyxl's own unescape is the oracle of the escapes; each text comes back as UTF-16 code
  // units in hex.
  WriteFile(folder.File("units.py"),
            "import sys, openpyxl\n"
            "from openpyxl.utils.escape import unescape\n"
            "sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
            "with open(sys.argv[2], 'w') as out:\n"
            "    for (a,) in sheet.iter_rows(min_col=1, max_col=1, values_only=True):\n"
            "        out.write(unescape(a).encode('utf-16-be', 'surrogatepass').hex() + '\\n')\n");
  // The script encodes with surrogatepass because Python otherwise refuses unpaired surrogates.
  // Big-endian order makes its hex agree with the digits printed below.
  const std::string command = "/usr/bin/python3 " + folder.File("units.py") + " " + folder.File("forbidden.xlsx") + " " +
                              folder.File("units.txt") + " 2>" + folder.File("units.err");
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(folder.File("units.err"));
  std::string expected_units;
  for (const auto& text : texts) {
    for (char16_t unit : text) {
      char hex[8];
      // Four digits for each unit, so "<", code 1, ">" gives 003c0001003e.
      std::snprintf(hex, sizeof hex, "%04x", static_cast<unsigned>(unit));
      expected_units += hex;
    }
    expected_units += "\n";
  }
  EXPECT_EQ(ReadFile(folder.File("units.txt")), expected_units);

  // Calc reads every cell: none is lost after one it could not read (its CSV export ends a text
  // at an unpaired surrogate, so the rows are told by their first character).
  if (!std::filesystem::exists("/usr/bin/soffice")) return;  // a peer when installed, not required
  std::string csv_text = CalcCsv(folder, "forbidden");
  std::erase(csv_text, '"');
  std::istringstream csv(csv_text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(csv, line);) lines.push_back(line);
  // getline splits at line feeds alone, and no text contains one, so each line is one cell.
  ASSERT_EQ(lines.size(), texts.size()) << ReadFile(folder.File("soffice.out"));
  // Stops before the last row, which is checked on its own.
  for (std::size_t row = 0; row + 1 < texts.size(); ++row) EXPECT_EQ(lines[row].substr(0, 1), "<") << row + 1;
  EXPECT_EQ(lines.back(), "S");
}

}  // namespace
