// Cube workbooks on a small cube built here: captions that look like markup, formulas or line
// breaks, or hold characters XML cannot, arrive exactly in well-formed parts, both when the
// workbook is made and when an opened package is
// refreshed; a table that grows keeps the formats of its rows; a failed calculation shows #Error.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <pugixml.hpp>
#include <sstream>

#include "platform/core/text_codec.h"
#include "platform/olap/cube_builder.h"
#include "platform/olap/cube_ddl.h"
#include "platform/olap/cube_file.h"
#include "platform/script/host.h"
#include "platform/script/spreadsheet/spreadsheet_registration.h"
#include "platform/script/spreadsheet/tests/spreadsheet_test_support.h"

namespace {

using namespace spreadsheet_test;
using pelmaris::core::Utf16ToUtf8;
using pelmaris::core::Utf8ToUtf16;

// Feeds rows held in memory to the cube builder. Every row must carry two fields in the order of
// names_, the caption as n and then the number as v, because BuildCube's SELECT picks them by
// those names.
class ItemRows : public pelmaris::olap::CubeRowSource {
 public:
  explicit ItemRows(std::vector<std::vector<std::u16string>> rows) : rows_(std::move(rows)) {}
  const std::vector<std::u16string>& ColumnNames() const override { return names_; }
  // The views put into fields point into rows_, so they stay good as long as this object lives and
  // rows_ is left alone. At the end it returns false without touching fields, so the last row's
  // views are still there. With no rows at all, the first call already returns false.
  bool Next(std::vector<std::u16string_view>& fields) override {
    if (next_ == rows_.size()) return false;
    fields.assign(rows_[next_].begin(), rows_[next_].end());
    ++next_;
    return true;
  }

 private:
  std::vector<std::u16string> names_ = {u"n", u"v"};
  std::vector<std::vector<std::u16string>> rows_;
  std::size_t next_ = 0;
};

void BuildCube(const std::string& path, std::vector<std::vector<std::u16string>> rows) {
  ItemRows source(std::move(rows));
  pelmaris::olap::WriteCubeFile(
      pelmaris::olap::BuildCubeContent(
          pelmaris::olap::ParseCreateCube(u"CREATE CUBE [c] ( DIMENSION [Item],LEVEL [All Item] TYPE ALL ,LEVEL [Name] "
                                          u",MEASURE [Amount] FUNCTION SUM FORMAT 'Currency' TYPE DBTYPE_R8"
                                          u",MEASURE [Lines] FUNCTION COUNT TYPE DBTYPE_I4"
                                          u",COMMAND (CREATE MEMBER [c].Measures.[Ratio] AS '[Measures].[Amount] / 0'))"),
          pelmaris::olap::ParseInsertInto(u"INSERT INTO [c]([Item].[Name],Measures.[Amount],Measures.[Lines]) SELECT n,v,v FROM [t]"),
          source),
      path);
}

// Runs script text in this process and returns its exit code; 0 is what the tests take as success.
// The host is made anew for each call, so nothing a script prints mixes with the output of an
// earlier one. err is filled on success too, which replaces whatever the caller had in it.
int RunText(const std::string& text, std::string* err = nullptr) {
  pelmaris::spreadsheet::RegisterScriptObjects();
  pelmaris::script::StringHost host;
  pelmaris::script::RunOptions options;
  options.script_path = u"test.vbs";
  const int code = pelmaris::script::RunScript(Utf8ToUtf16(text), host, options).exit_code;
  if (err) *err = host.err.ToUtf8();
  return code;
}

// Caption -> (Amount text, style index of the Amount cell), from the pivot sheet.
std::map<std::string, std::pair<std::string, std::string>> Table(const std::string& book) {
  const auto cells = SheetCells(book, "Sheet1");
  pugi::xml_document sheet;
  sheet.load_string(ZipEntries(book).at(SheetPartName(book, "Sheet1")).c_str());
  std::map<std::string, std::string> styles;
  for (pugi::xml_node row : sheet.child("worksheet").child("sheetData").children("row")) {
    for (pugi::xml_node cell : row.children("c")) styles[cell.attribute("r").value()] = cell.attribute("s").value();
  }
  std::map<std::string, std::pair<std::string, std::string>> table;
  // Row 1 holds the headings, so reading starts at row 2 and stops at the first row with no cell
  // in column A. A row without a B cell gets an empty amount rather than an exception.
  for (int row = 2; cells.count("A" + std::to_string(row)); ++row) {
    const std::string number = std::to_string(row);
    table[cells.at("A" + number)] = {cells.count("B" + number) ? cells.at("B" + number) : "", styles["B" + number]};
  }
  return table;
}

// Several captions imitate the _xHHHH_ escape that workbooks use for characters XML cannot hold.
// Literal _x0041_ would be read back as A if it were stored unchanged. In _x0041\rend the danger
// appears only on writing: with the line break stored as _x000D_, the text becomes
// _x0041_x000D_end, whose start now reads as a whole escape. code_x00e9\x01 sets the same trap
// with another control character.
const std::u16string kCaptions[] = {u"<b>&amp;", u"=SUM(A1)",       u"say \"hi\"",         u"two\r\nlines",
                                    u"\u20AC \U0001F600 _x0041_", u"_x0041\rend", u"code_x00e9\x01",
                                    u"not XML \xFFFF" u" \xFFFE", u"half \xD800 a pair"};

// A path as a script literal; a line end in it (a folder's name may hold one) goes by vbCr.
std::string PathLiteral(const std::string& path) {
  // A VBScript string literal cannot run over a line end, so the literal is closed, vbCr joined on
  // and a new literal opened. For a\rb the result is "a" & vbCr & "b", an expression that can
  // stand wherever the script expects a string.
  std::string literal = "\"";
  for (const char ch : path) literal += ch == '\r' ? std::string("\" & vbCr & \"") : std::string(1, ch);
  return literal + "\"";
}

// The cube lies in a folder whose name looks like an escape before a control character: the
// definitions sheet must give its path back as written for the refresh to find it.
TEST(SpreadsheetCubeWorkbook, CaptionsSurviveMakingAndRefreshing) {
  TempFolder folder;
  std::filesystem::create_directory(folder.File("_x0041\rend"));
  const std::string cube = folder.File("_x0041\rend/c.cub");
  std::vector<std::vector<std::u16string>> rows;
  // Each caption gets one fact of 10, so every member's amount is known and its count is 1.
  for (const auto& caption : kCaptions) rows.push_back({caption, u"10"});
  BuildCube(cube, rows);
  std::string err;
  // The cube's path needs PathLiteral for its carriage return; the workbook lies directly in the
  // temporary folder, so its path is spliced in as it is.
  ASSERT_EQ(RunText("Set xl = CreateObject(\"Excel.Application\")\r\nSet wb = xl.Workbooks.Open(" + PathLiteral(cube) +
                    ")\r\nwb.SaveAs \"" + folder.File("book.xlsx") + "\"\r\n", &err), 0) << err;
  EXPECT_EQ(PartsNotWellFormed(folder.File("book.xlsx")), "");
  const auto made = Table(folder.File("book.xlsx"));
  // Nine captions and the total row make 10 entries. This is an ASSERT because the lookups with
  // at() below throw when a caption is missing.
  ASSERT_EQ(made.size(), std::size(kCaptions) + 1);
  for (const auto& caption : kCaptions) EXPECT_EQ(made.at(Utf16ToUtf8(caption)).first, "10") << Utf16ToUtf8(caption);
  // Nine members of 10 each give 90.
  EXPECT_EQ(made.at("Grand Total").first, std::to_string(10 * std::size(kCaptions)));
  const auto cells = SheetCells(folder.File("book.xlsx"), "Sheet1");
  EXPECT_EQ(cells.at("C1") + "|" + cells.at("D1"), "Lines|Ratio");
  EXPECT_EQ(cells.at("C2") + "|" + cells.at("D2"), "1|#Error") << "counts stay numbers, a failed calculation shows #Error";
  EXPECT_NE(ZipEntries(folder.File("book.xlsx")).at("xl/styles.xml").find("$#,##0.00"), std::string::npos);
  // Style indexes are kept from the first workbook so that the refreshed one can be compared with
  // them, row by row.
  const std::string data_style = made.at(Utf16ToUtf8(kCaptions[0])).second;
  const std::string total_style = made.at("Grand Total").second;
  EXPECT_NE(data_style, total_style) << "the total row is bold";

  // New facts and one member more: the table grows by a row.
  rows.push_back({u"zz new", u"5"});
  // This loop also covers the row just added, so its 5 never reaches the cube: all ten members get
  // 7, and a stale 10 would show at once.
  for (auto& row : rows) row[1] = std::u16string(u"7");  // GCC 12 sees a false overlap in assigning a literal
  // The cube is written to the same path, since the refresh finds it through the path stored in
  // the workbook.
  BuildCube(cube, rows);
  ASSERT_EQ(RunText("Set xl = CreateObject(\"Excel.Application\")\r\nSet wb = xl.Workbooks.Open(\"" + folder.File("book.xlsx") +
                    "\")\r\nwb.Worksheets(1).PivotTables(1).Update\r\nwb.Save\r\n", &err), 0) << err;
  EXPECT_EQ(PartsNotWellFormed(folder.File("book.xlsx")), "");
  const auto refreshed = Table(folder.File("book.xlsx"));
  ASSERT_EQ(refreshed.size(), std::size(kCaptions) + 2);
  for (const auto& caption : kCaptions) {
    // Comparing the pair checks value and format together: the number must be the new one while
    // the style index stays that of the first workbook.
    EXPECT_EQ(refreshed.at(Utf16ToUtf8(caption)), std::make_pair(std::string("7"), data_style)) << Utf16ToUtf8(caption);
  }
  EXPECT_EQ(refreshed.at("zz new"), std::make_pair(std::string("7"), data_style));
  // Ten members of 7 make 70. The total has moved down one row, and its bold style must move with
  // it instead of staying on the row a member now fills.
  EXPECT_EQ(refreshed.at("Grand Total"), std::make_pair(std::to_string(7 * (std::size(kCaptions) + 1)), total_style));
  // F2 holds the table's row count: one heading row, ten members and the total give 12.
  EXPECT_EQ(SheetCells(folder.File("book.xlsx"), "PelmarisPivotTables").at("F2"), std::to_string(std::size(kCaptions) + 3));
}

// Rewrites one XML part of a package.
void EditPart(const std::string& book, const std::string& part, const std::function<void(pugi::xml_node)>& edit) {
  pugi::xml_document document;
  const std::string before = ZipEntries(book).at(part);
  ASSERT_TRUE(document.load_buffer(before.data(), before.size()));
  edit(document.document_element().child("sheetData"));
  std::ostringstream after;
  // Raw format adds no indentation, so the part differs from the old one by the edit and not by
  // new white space between the elements.
  document.save(after, "", pugi::format_raw);
  ReplaceZipEntry(book, part, after.str());
}

void SetCount(pugi::xml_node sheet_data, const char* count) {
  sheet_data.find_child_by_attribute("row", "r", "2").find_child_by_attribute("c", "r", "F2").child("v").text() = count;
}

// Row numbers, counts and shared strings a sheet cannot hold: the workbook is damaged, whether
// the wrong value is read on opening (the definitions) or on refreshing (the table's sheet).
TEST(SpreadsheetCubeWorkbook, RowsAndCountsBeyondTheSheetAreDamage) {
  TempFolder folder;
  BuildCube(folder.File("c.cub"), {{u"a", u"1"}, {u"b", u"2"}});
  std::string err;
  ASSERT_EQ(RunText("Set xl = CreateObject(\"Excel.Application\")\r\nSet wb = xl.Workbooks.Open(\"" + folder.File("c.cub") +
                    "\")\r\nwb.SaveAs \"" + folder.File("good.xlsx") + "\"\r\n", &err), 0) << err;
  const std::string definitions = SheetPartName(folder.File("good.xlsx"), "PelmarisPivotTables");
  const std::string table = SheetPartName(folder.File("good.xlsx"), "Sheet1");
  // Each name also becomes a file name in the loop below, so it must be unique and free of
  // slashes. message is looked for as a part of the error text.
  const struct {
    const char* name;
    std::string part;
    std::function<void(pugi::xml_node)> edit;
    const char* message;
  } kCases[] = {
      {"definition row at INT_MIN", definitions,
       [](pugi::xml_node rows) { rows.find_child_by_attribute("row", "r", "2").attribute("r") = "-2147483648"; },
       "has a row outside the sheet"},
      {"definition row after INT_MAX", definitions,
       [](pugi::xml_node rows) {
         // A row without a number counts as the one after its predecessor. With the row before it
         // at 2147483647, the next number no longer fits a 32-bit int.
         rows.find_child_by_attribute("row", "r", "2").remove_attribute("r");
         rows.find_child_by_attribute("row", "r", "1").attribute("r") = "2147483647";
       },
       "has a row outside the sheet"},
      {"count 1e300", definitions, [](pugi::xml_node rows) { SetCount(rows, "1e300"); }, "count beyond its sheet"},
      {"count NaN", definitions, [](pugi::xml_node rows) { SetCount(rows, "NaN"); }, "count beyond its sheet"},
      {"table row after INT_MAX", table,
       [](pugi::xml_node rows) {
         rows.append_child("row").append_attribute("r") = "2147483647";
         rows.append_child("row").append_child("c").append_child("v").text() = "1";
       },
       "has a row outside the sheet"},
      {"table row at INT_MIN", table, [](pugi::xml_node rows) { rows.append_child("row").append_attribute("r") = "-2147483648"; },
       "has a row outside the sheet"},
      // A definition read as empty would leave no table to refresh, and the refresh would succeed.
      {"definition text in a shared string that is missing", definitions,
       [](pugi::xml_node rows) {
         // The cell is emptied first, whatever form its text had, and its type is removed before
         // being added, so exactly one t attribute remains. What is left is a shared string
         // reference with an index far past the end of the list.
         pugi::xml_node cell = rows.find_child_by_attribute("row", "r", "2").find_child_by_attribute("c", "r", "A2");
         while (cell.first_child()) cell.remove_child(cell.first_child());
         cell.remove_attribute("t");
         cell.append_attribute("t") = "s";
         cell.append_child("v").text() = "999999";
       },
       "names a shared string the workbook lacks"},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.name);
    const std::string book = folder.File(std::string(test.name) + ".xlsx");
    // Every case starts from a fresh copy of the good workbook, so one edit cannot hide or cause
    // the failure of another.
    WriteFile(book, ReadFile(folder.File("good.xlsx")));
    EditPart(book, test.part, test.edit);
    // Taken after the edit, so the last check compares the damaged package with itself: a script
    // that fails must not have written to the file.
    const std::string before = ReadFile(book);
    // The same script serves both kinds of damage, since it opens the workbook and then refreshes
    // it. The cube is still in place, so a missing source cannot be the reason for the failure.
    EXPECT_NE(RunText("Set xl = CreateObject(\"Excel.Application\")\r\nSet wb = xl.Workbooks.Open(\"" + book +
                      "\")\r\nwb.Worksheets(1).PivotTables(1).Update\r\nwb.Save\r\n", &err), 0);
    EXPECT_NE(err.find(book + "' is damaged"), std::string::npos) << err;
    EXPECT_NE(err.find(test.message), std::string::npos) << err;
    EXPECT_EQ(ReadFile(book), before);
  }
}

}  // namespace
