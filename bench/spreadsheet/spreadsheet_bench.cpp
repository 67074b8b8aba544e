// The export of a 1,000 x 12 grid through the browser's generated script (wscript //B, to a
// written .xlsx) against /usr/bin/python3 with openpyxl writing the same cells, in the same
// run; then the refresh of a cube workbook of about 10,000 cells, beside openpyxl loading,
// rewriting and saving that workbook. Each figure is the best of a few whole-process runs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/bench_support.h"
#include "platform/core/process.h"
#include "platform/olap/cube_builder.h"
#include "platform/olap/cube_ddl.h"
#include "platform/olap/cube_file.h"

namespace {

using pelmaris::bench::Clock;
namespace fs = std::filesystem;

// Both export scripts take their width from here, so the two programs fill grids of the same size.
constexpr int kColumns = 12;
constexpr int kRuns = 3;
constexpr int kCubeItems = 2000;  // x 5 measures, with header and total: about 12,000 cells

// The stream closes on return, so the whole file is on disk before a program is started on it.
// Binary mode keeps the carriage returns of the VBScript texts as they are written.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Milliseconds of one whole run of a program; negative when it fails.
double TimeRun(const std::vector<std::string>& argv, const fs::path& home) {
  pelmaris::core::ProcessOptions options;
  for (const auto& arg : argv) options.argv.push_back(CString(arg.c_str()));
  options.environment = {{u"DISPLAY", u""}, {u"XDG_DATA_HOME", CString((home / "data").string().c_str())}};
  options.stdout_file = CString((home / "run.out").string().c_str());
  options.stderr_to_stdout = true;
  pelmaris::core::Process process;
  // The clock starts before the launch and is read right after the wait, so process creation,
  // interpreter start-up and exit all count towards the figure.
  const auto start = Clock::now();
  if (!process.Start(options)) return -1;
  const int exit_code = process.Wait();
  const double ms = pelmaris::bench::MillisecondsSince(start);
  if (exit_code != 0) {
    std::fprintf(stderr, "%s failed (%d)\n", argv[0].c_str(), exit_code);
    return -1;
  }
  return ms;
}

// Runs the program kRuns times and keeps the smallest time. The first failed run ends the loop and
// its negative value is returned, so callers must test the sign before dividing by the result.
double Best(const std::vector<std::string>& argv, const fs::path& home) {
  double best = -1;
  for (int run = 0; run < kRuns; ++run) {
    const double ms = TimeRun(argv, home);
    if (ms < 0) return ms;
    if (best < 0 || ms < best) best = ms;
  }
  return best;
}

// The value repeats through whole numbers 0 to 999 plus a quarter: row 40, column 3 gives 1240 +
// 21 = 1261, so 261.25. OpenpyxlExport spells out the same formula in Python; change both together
// or the two programs no longer write the same cells.
double CellValue(int row, int col) { return (row * 31 + col * 7) % 1000 + 0.25; }

// The pivot grid's export script as the browser writes it (8-bit text here: same lines).
std::string ExportScript(int rows) {
  std::string text =
      "Set objXL = CreateObject(\"Excel.Application\")\r\nSet objWorkBook = objXL.WorkBooks.Add\r\n"
      "If objWorkBook.WorkSheets.Count=0 Then\r\n  objWorkBook.WorkSheets.Add\r\nEnd if\r\n"
      "Set objWorkSheet = objWorkBook.WorkSheets(1)\r\nobjWorkSheet.Activate\r\nline=2\r\ncol=2\r\n";
  // Column 1 is left for the row labels, so headings start at column 2. The script's own col
  // variable advances here and has to be set back to 2 at the start of each row.
  for (int col = 0; col < kColumns; ++col) text += "objXL.Cells(1,col)=\"Column " + std::to_string(col) + "\"\r\ncol=col+1\r\n";
  char value[64];
  for (int row = 0; row < rows; ++row) {
    text += "col=2\r\nobjXL.Cells(line,1)=\"Row " + std::to_string(row) + "\"\r\n";
    for (int col = 0; col < kColumns; ++col) {
      // Six significant digits are enough for %g to print every value exactly, since the largest
      // is 999.25.
      std::snprintf(value, sizeof(value), "%g", CellValue(row, col));
      text += std::string("objXL.Cells(line,col)=") + value + "\r\ncol=col+1\r\n";
    }
    text += "line=line+1\r\n";
  }
  return text + "objXL.Visible = True\r\n";
}

// The offsets of 2 match the VBScript's layout: headings in row 1, labels in column 1, values from
// row 2 and column 2.
std::string OpenpyxlExport(int rows, const fs::path& out) {
  return "import openpyxl\n"
         "wb = openpyxl.Workbook()\nws = wb.active\n"
         "for c in range(" + std::to_string(kColumns) + "):\n    ws.cell(1, c + 2, 'Column %d' % c)\n"
         "for r in range(" + std::to_string(rows) + "):\n"
         "    ws.cell(r + 2, 1, 'Row %d' % r)\n"
         "    for c in range(" + std::to_string(kColumns) + "):\n"
         "        ws.cell(r + 2, c + 2, (r * 31 + c * 7) % 1000 + 0.25)\n"
         "wb.save('" + out.string() + "')\n";
}

// Feeds the cube builder from memory, so no text file is needed. Each item comes up three times,
// kCubeItems rows apart, which gives the measures something to aggregate: Item 00000 is rows 0,
// 2000 and 4000, whose field a is 2, 4 and 6.
class ItemRows : public pelmaris::olap::CubeRowSource {
 public:
  const std::vector<std::u16string>& ColumnNames() const override { return names_; }
  bool Next(std::vector<std::u16string_view>& fields) override {
    if (row_ == kCubeItems * 3) return false;
    char text[32];
    std::snprintf(text, sizeof(text), "Item %05d", row_ % kCubeItems);
    fields_.assign(6, {});
    fields_[0] = std::u16string(text, text + std::strlen(text));
    // Each measure is one digit from 1 to 9, shifted by its column: row 8 gives 1 in the first
    // measure, as (8 + 1) % 9 is 0, and 2 in the next.
    for (int idx = 1; idx < 6; ++idx) fields_[idx] = std::u16string(1, static_cast<char16_t>(u'1' + (row_ + idx) % 9));
    ++row_;
    // The views handed out point into fields_, which the next call overwrites, so a caller must
    // use or copy them before asking for another row.
    fields.assign(fields_.begin(), fields_.end());
    return true;
  }

 private:
  // These names are the columns the INSERT statement in BuildItemCube selects, in the order Next
  // fills the fields.
  std::vector<std::u16string> names_ = {u"n", u"a", u"b", u"c", u"d", u"e"};
  std::vector<std::u16string> fields_;
  int row_ = 0;
};

void BuildItemCube(const fs::path& path) {
  ItemRows rows;
  const auto content = pelmaris::olap::BuildCubeContent(
      pelmaris::olap::ParseCreateCube(
          u"CREATE CUBE [items] ( DIMENSION [Item],LEVEL [All Item] TYPE ALL ,LEVEL [Name] ,MEASURE [a] FUNCTION SUM "
          u"FORMAT '#,##0' TYPE DBTYPE_R8,MEASURE [b] FUNCTION SUM TYPE DBTYPE_R8,MEASURE [c] FUNCTION SUM TYPE DBTYPE_R8"
          u",MEASURE [d] FUNCTION MAX TYPE DBTYPE_R8,MEASURE [e] FUNCTION COUNT TYPE DBTYPE_I4)"),
      pelmaris::olap::ParseInsertInto(
          u"INSERT INTO [items]([Item].[Name],Measures.[a],Measures.[b],Measures.[c],Measures.[d],Measures.[e]) "
          u"SELECT n,a,b,c,d,e FROM [t]"),
      rows);
  pelmaris::olap::WriteCubeFile(content, path);
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 1000;
  pelmaris::bench::ScratchFolder scratch("spreadsheet-bench");
  const fs::path home = scratch.Path();
  const std::string wscript = std::string(PELMARIS_BIN_DIR) + "/wscript";

  WriteText(home / "export.vbs", ExportScript(rows));
  WriteText(home / "export.py", OpenpyxlExport(rows, home / "openpyxl.xlsx"));
  const double ours = Best({wscript, "//B", (home / "export.vbs").string()}, home);
  const double peer = Best({"/usr/bin/python3", (home / "export.py").string()}, home);
  std::printf("export %d x %d grid: wscript //B %.1f ms, python3 openpyxl %.1f ms, ratio %.2f (target <= 1)\n", rows,
              kColumns, ours, peer, peer > 0 ? ours / peer : 0.0);

  BuildItemCube(home / "items.cub");
  WriteText(home / "make.vbs", "Set xl = CreateObject(\"Excel.Application\")\r\n"
                               "Set wb = xl.Workbooks.Open(\"" + (home / "items.cub").string() + "\")\r\n"
                               "wb.SaveAs \"" + (home / "items.xlsx").string() + "\"\r\n");
  // Run once and untimed. Both refresh programs open the workbook it saves, so there is nothing
  // left to measure if it fails.
  if (TimeRun({wscript, "//B", (home / "make.vbs").string()}, home) < 0) return 1;
  WriteText(home / "refresh.vbs", "Set xl = CreateObject(\"excel.application\")\r\n"
                                  "Set wb = xl.Workbooks.Open(\"" + (home / "items.xlsx").string() + "\")\r\n"
                                  "For Each ws In wb.Worksheets\r\n  For Each pt In ws.PivotTables\r\n    pt.Update\r\n"
                                  "  Next\r\nNext\r\nwb.Save\r\nxl.Quit\r\n");
  WriteText(home / "refresh.py", "import openpyxl\nwb = openpyxl.load_workbook('" + (home / "items.xlsx").string() +
                                     "')\nws = wb['Sheet1']\nfor row in ws.iter_rows(min_row=2, min_col=2):\n"
                                     "    for cell in row:\n        if isinstance(cell.value, float): cell.value = cell.value + 1\n"
                                     "wb.save('" + (home / "items.xlsx").string() + "')\n");
  // Both programs save over items.xlsx, so each run starts from the file the run before it left,
  // and openpyxl gets the workbook as the last refresh saved it.
  const double refresh = Best({wscript, "//B", (home / "refresh.vbs").string()}, home);
  const double peer_refresh = Best({"/usr/bin/python3", (home / "refresh.py").string()}, home);
  // The cell count is worked out, not read from the workbook: 2000 items plus header and total, by
  // the name column and 5 measures, is 2002 x 6 = 12012. A failed openpyxl run has a negative time
  // and prints a ratio of 0.00.
  std::printf("refresh of a %d-cell cube workbook: wscript //B %.1f ms, python3 openpyxl load+rewrite+save %.1f ms, "
              "ratio %.2f\n", (kCubeItems + 2) * 6, refresh, peer_refresh, peer_refresh > 0 ? refresh / peer_refresh : 0.0);
  return 0;
}
