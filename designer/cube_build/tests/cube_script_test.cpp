/*
 * Checks the text of the generated cube script without running it. Most tests build a
 * SalesProject, change one detail, generate the lines in memory and search them for exact
 * statements or for the literal that opens the cube. The refusal tests call GenerateCubeScript on
 * a temporary folder instead and look at the exception, the messages and the files left behind.
 * Those messages collect in one shared headless UI object, so a test clears it before the call it
 * wants to observe. Generating sorts the document, so a test picks elements by index before that
 * step, or must expect the new order.
 */
#include "designer/cube_build/CubeScriptGenerator.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "designer/cube_build/CubeScriptRun.h"
#include "designer/cube_build/tests/build_fixtures.h"
#include "platform/core/exceptions.h"
#include "platform/core/text_codec.h"
#include "platform/core/ui_services.h"

namespace {

// Sales(Date, Month, Product, Color, Code, Units, Amount) from one database table.
struct SalesProject {
  // The order of creation matters to the tests. Product is added before Date, and Units before
  // Sales, so sorted output differs from insertion order. The path gives the cube its name, Sales,
  // and its file, /data/Sales.cub.
  SalesProject() {
    doc.SetPathName(u"/data/Sales.cubproj");
    query = AddQuery(doc, u"Query1");
    sales = AddTable(*query, u"Sales");
    year = AddField(*sales, u"Year", kAdDouble);
    month = AddField(*sales, u"Month");
    product = AddField(*sales, u"Product");
    color = AddField(*sales, u"Color");
    units = AddField(*sales, u"Units", kAdDouble);
    amount = AddField(*sales, u"Amount", kAdDouble);
    product_dimension = AddDimension(doc, u"Product");
    product_level = AddLevel(*product_dimension, u"Product", query, Ref(product));
    date = AddDimension(doc, u"Date", kDimensionTime);
    AddLevel(*date, u"Year", query, Ref(year), kTypeClassNumeric, u"YEAR");
    // Clearing the sort text leaves the Month level without an OPTIONS clause, while Year keeps
    // its default and is expected with SORTBYKEY.
    AddLevel(*date, u"Month", query, Ref(month), kTypeClassText, u"MONTH")->m_strSortBy = u"";
    AddMeasure(doc, u"Units", u"Sum", query, Ref(units));
    AddMeasure(doc, u"Sales", u"Sum", query, Ref(amount));
  }

  // Uses a new generator for each call and returns the script lines without writing cube.vbs. As a
  // side effect the dimensions of doc end up sorted.
  CStringArray Generate(bool preview = false) { return CCubeScriptGenerator(doc, u"/work/ABCDEFGH", preview).Generate(); }

  // Owns everything the pointers below refer to.
  CTarnwickDoc doc;
  CQuery* query;
  CTable* sales;
  CField *year, *month, *product, *color, *units, *amount;
  CDimension* product_dimension;
  CLevel* product_level;
  CDimension* date;
};

// Ends every line with a line feed, so a search text that ends in "\n" matches only at the end of
// a line, and a search can span two lines.
std::string Text(const CStringArray& lines) {
  std::string text;
  for (const CString& line : lines) text += line.ToUtf8() + "\n";
  return text;
}

// Index of the first line equal to the given one, leading tabs and blanks included, or -1. Index 0
// is a valid hit, which is why the tests compare with >= 0.
int Find(const CStringArray& lines, const CString& line) {
  for (int line_idx = 0; line_idx < lines.GetSize(); ++line_idx) {
    if (lines[line_idx] == line) return line_idx;
  }
  return -1;
}

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  // The search goes on one character after the last hit, so overlapping hits count too: "aa"
  // occurs twice in "aaa".
  for (std::size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++count;
  return count;
}

// The literal that opens the cube: the definition the engine receives.
std::string CubeOpenLine(const CStringArray& lines) {
  for (const CString& line : lines) {
    // The prefix has 13 characters: one tab and the twelve of "cnCube.Open " with its blank. The
    // two numbers must change together. Without such a line the result is empty, and the searches
    // in it then fail.
    if (line.Left(13) == u"\tcnCube.Open ") return line.ToUtf8();
  }
  return {};
}

// Data columns are named after their sorted place: C0_1_Month_name is dimension 0, level 1, and
// C1_0_Product_name is dimension 1, level 0. Measures carry just their own index, as in C0_Sales.
// The INSERT lists targets and source columns in the same order, since SQL pairs them by position.
TEST(CubeScript, DimensionClausesFollowSortedOrder) {
  SalesProject p;
  const std::string cube = CubeOpenLine(p.Generate());
  // Every value goes through ConnectionValue when the script runs.
  EXPECT_NE(cube.find("\"PROVIDER=MSOLAP.2; DATA SOURCE=\" & ConnectionValue(\"/data/Sales.cub\") & \"; SOURCE_DSN=\" & "
                      "ConnectionValue(\"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\" & ConnectionValue(mydatapath) & "
                      "\";Extended Properties=text\") & \"; "),
            std::string::npos)
      << cube;
  // Date sorts before Product; the document keeps the sorted order.
  EXPECT_NE(cube.find("CreateCube=\" & ConnectionValue(\"CREATE CUBE [Sales] ( DIMENSION [Date] TYPE TIME,LEVEL [All Date] TYPE ALL ,LEVEL "
                      "[Year] TYPE YEAR OPTIONS(SORTBYKEY),LEVEL [Month] TYPE MONTH,DIMENSION [Product],LEVEL [All "
                      "Product] TYPE ALL ,LEVEL [Product]  OPTIONS(SORTBYNAME)"),
            std::string::npos)
      << cube;
  // Must follow Generate: Product was at index 0 until the generator sorted the document's own
  // array.
  EXPECT_EQ(p.doc.m_arrDimensions[0]->m_strName, u"Date");
  EXPECT_NE(cube.find("InsertInto=\" & ConnectionValue(\"INSERT INTO [Sales]([Date].[Year],[Date].[Month],[Product].[Product],"
                      "Measures.[Sales],Measures.[Units]) SELECT Cube.[C0_0_Year_name],Cube.[C0_1_Month_name],"
                      "Cube.[C1_0_Product_name],Cube.[C0_Sales],Cube.[C1_Units] FROM [cube.txt] as Cube\") & \"; \""),
            std::string::npos)
      << cube;
}

// The property called key is handled apart from the others: it gets no PROPERTY clause in the cube
// definition, yet the INSERT fills [key] from its own data column. In C1_0_1_Color the numbers are
// dimension 1, level 0 and property 1.
TEST(CubeScript, PropertiesSortOptionsAndEscapedNames) {
  struct Case {
    const char16_t* sort;
    const char* clause;
  };
  // "Property key" sorts by the member key, "Property " and another name sorts by that property,
  // and an empty text gives no OPTIONS clause. The name is taken from the sort text itself: this
  // project has no property Code.
  const Case cases[] = {
      {u"Property key", "LEVEL [Product]  OPTIONS(SORTBYKEY),PROPERTY [Color] TYPE Regular "},
      {u"Property Code", "LEVEL [Product]  OPTIONS(SORTBYPROPERTY [Code]),PROPERTY [Color] TYPE Regular "},
      {u"", "LEVEL [Product] ,PROPERTY [Color] TYPE Regular "},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(CString(test.sort).ToUtf8());
    // A new project for each case, since the case adds properties and generating changes the
    // document.
    SalesProject p;
    p.product_level->m_strSortBy = test.sort;
    AddProperty(*p.product_level, u"key", p.query, Ref(p.product));
    AddProperty(*p.product_level, u"Color", p.query, Ref(p.color));
    const std::string cube = CubeOpenLine(p.Generate());
    EXPECT_NE(cube.find(test.clause), std::string::npos) << cube;
    EXPECT_NE(cube.find("[Product].[Product].NAME,[Product].[Product].[key],[Product].[Product].[Color]"),
              std::string::npos);
    EXPECT_NE(cube.find("Cube.[C1_0_Product_name],Cube.[C1_0_0_key],Cube.[C1_0_1_Color]"), std::string::npos);
  }
  SalesProject wide;
  // Index 1 is Month, the second level added. The Greek delta is U+0394, decimal 916, and that
  // number replaces it in the data column, giving 916Price, while the LEVEL clause keeps the
  // letter.
  wide.date->m_arrLevels[1]->m_strName = u"\u0394Price";
  const CStringArray lines = wide.Generate();
  EXPECT_NE(CubeOpenLine(lines).find("Cube.[C0_1_916Price_name]"), std::string::npos);
  EXPECT_NE(CubeOpenLine(lines).find("LEVEL [\u0394Price]"), std::string::npos);
  // The doubled quotation marks belong to the script literal; the line written to schema.ini has
  // single ones around the column name.
  EXPECT_GE(Find(lines, u"schema.WriteLine \"Col\" & colNumber & \"=\"\"C0_1_916Price_name\"\" Text\""), 0);
}

// The stored form is "#!#", the number of decimals, "#", and y or n for digit grouping: "#!#2#y"
// gives #,##0.00 and "#!#3#n" gives 0.000. A count that is no number, as in "#!#x#y", is taken as
// 0, and a huge one is cut to a bounded row of zeros. Text of another shape, empty or "Currency",
// gives the default #,##0.00.
TEST(CubeScript, NumberFormats) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"#!#2#y", u"#,##0.00"}, {u"#!#0#n", u"0"}, {u"#!#3#n", u"0.000"},
      {u"", u"#,##0.00"},       {u"#!#x#y", u"#,##0"}, {u"Currency", u"#,##0.00"},
      {u"#!#1000000000#n", u"0.000000000000000000000000000000"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(CString(text).ToUtf8());
    EXPECT_EQ(CubeNumberFormat(text), expected);
  }
}

TEST(CubeScript, CalculatedMemberRefersToStoredMeasures) {
  SalesProject p;
  // The outer blanks of the formula are dropped and both bare names gain the [Measures] prefix. In
  // the expected CREATE MEMBER the leading [Sales] is the cube, which shares its name with a
  // measure.
  AddCalculatedMember(p.doc, u"Price", u"  [Sales] / [Units] ")->m_strFormat = u"#!#2#y";
  EXPECT_NE(CubeOpenLine(p.Generate())
                .find(",COMMAND (CREATE MEMBER [Sales].Measures.[Price] AS '[Measures].[Sales] / [Measures].[Units]', "
                      "FORMAT_STRING = '#,##0.00'))\") & "),
            std::string::npos);
}

// A reference the user already qualified is left as written, whatever its case; a bare one
// gets the Measures dimension.
TEST(CubeScript, CalculatedMemberKeepsQualifiedReferences) {
  // The third case mixes both kinds: the bare reference gains the prefix, the one after [MEASURES]
  // stays. In the last, "Measures." is only the tail of an unclosed name, so it does not count as
  // a qualifier and [Units] is still prefixed.
  const std::pair<const char16_t*, const char*> cases[] = {
      {u"[Measures].[Выручка]/[Units]", "[Measures].[Выручка]/[Measures].[Units]"},
      {u"measures.[Выручка] - [Measures].[Units]", "measures.[Выручка] - [Measures].[Units]"},
      {u"[Выручка]*2+[MEASURES].[Выручка]", "[Measures].[Выручка]*2+[MEASURES].[Выручка]"},
      {u"[NoMeasures.[Units]", "[NoMeasures.[Measures].[Units]"},
  };
  for (const auto& [formula, expected] : cases) {
    SalesProject p;
    // Index 1 is the Sales measure as long as nothing has been generated. The new name must be the
    // one the formulas use, since references are matched against the stored measures.
    p.doc.m_arrMeasures[1]->m_strName = u"Выручка";
    AddCalculatedMember(p.doc, u"Ratio", formula);
    const std::string line = CubeOpenLine(p.Generate());
    // The search text runs from AS to the closing apostrophe, so the whole formula is compared and
    // nothing may follow it.
    EXPECT_NE(line.find(std::string("[Ratio] AS '") + expected + "'"), std::string::npos) << expected << "\n" << line;
  }
}

// Quotes and line breaks from the model cannot end a script literal early: an Excel
// connection string quotes its extended properties, and names may hold quotes.
TEST(CubeScript, ModelTextsAreEscapedInLiterals) {
  SalesProject p;
  // The stored string has single quotation marks around Excel 8.0;HDR=Yes. In the script each must
  // appear doubled, or the literal passed to Open would end at the first.
  p.sales->m_strConnectionString = u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x/a.xls;Extended Properties=\"Excel 8.0;HDR=Yes\"";
  p.sales->m_nSourceKind = kSourceExcel;
  p.product_dimension->m_strName = u"Pro\"duct";
  p.doc.SetPathName(u"/data/My \"Sales\".cubproj");
  const CStringArray lines = p.Generate();
  EXPECT_GE(Find(lines, u"oConn_0.Open \"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x/a.xls;Extended "
                        u"Properties=\"\"Excel 8.0;HDR=Yes\"\"\""),
            0);
  const std::string cube = CubeOpenLine(lines);
  // The quotation marks from the project's file name are doubled in the DATA SOURCE literal, and
  // those from the dimension name in the cube definition.
  EXPECT_NE(cube.find("DATA SOURCE=\" & ConnectionValue(\"/data/My \"\"Sales\"\".cub\") & "), std::string::npos) << cube;
  EXPECT_NE(cube.find("DIMENSION [Pro\"\"duct]"), std::string::npos) << cube;
}

// A "]" in a name cannot end its bracket early, and the data-file columns stay on one line.
TEST(CubeScript, BracketedNamesDoubleTheClosingBracket) {
  SalesProject p;
  p.product_dimension->m_strName = u"Pro]duct";
  // This name tests three rules at once. The bracket is doubled inside [ ], the line break leaves
  // the literal as \" & vbCrLf & \" and re-enters it, and in the data column CR and LF become
  // their codes 13 and 10, so the column reads Item]1310Name.
  p.product_level->m_strName = u"Item]\r\nName";
  p.doc.m_arrMeasures[0]->m_strName = u"Un]its";
  p.doc.SetPathName(u"/data/Sa]les.cubproj");
  const CStringArray lines = p.Generate();
  const std::string cube = CubeOpenLine(lines);
  // The same name must be written alike wherever it occurs: in CREATE CUBE, in the generated [All
  // ...] level, in the INSERT targets and in the measure list. A spelling that differed in one
  // place would name another object.
  for (const char* part : {"CREATE CUBE [Sa]]les] ( ", "DIMENSION [Pro]]duct],LEVEL [All Pro]]duct] TYPE ALL ",
                           "LEVEL [Item]]\" & vbCrLf & \"Name]", ",MEASURE [Un]]its] FUNCTION SUM",
                           "[Pro]]duct].[Item]]\" & vbCrLf & \"Name]", "Measures.[Un]]its]",
                           "Cube.[C1_0_Item]]1310Name_name]", "INSERT INTO [Sa]]les]("}) {
    EXPECT_NE(cube.find(part), std::string::npos) << part << "\n" << cube;
  }
  // In schema.ini the name stands between quotation marks and not in brackets, so its "]" stays
  // single here although the SELECT doubles it.
  EXPECT_GE(Find(lines, u"schema.WriteLine \"Col\" & colNumber & \"=\"\"C1_0_Item]1310Name_name\"\" Text\""), 0);
}

// A quotation mark in a name would close the name of its schema.ini line: its code stands there.
TEST(CubeScript, QuotesInNamesStayOutOfDataColumns) {
  SalesProject p;
  p.product_level->m_strName = u"Item\"Name";
  const CStringArray lines = p.Generate();
  // 34 is the character code of the quotation mark. The SELECT and schema.ini must agree on the
  // column name, because the data file is read under the name schema.ini gives it.
  EXPECT_NE(CubeOpenLine(lines).find("Cube.[C1_0_Item34Name_name]"), std::string::npos);
  EXPECT_GE(Find(lines, u"schema.WriteLine \"Col\" & colNumber & \"=\"\"C1_0_Item34Name_name\"\" Text\""), 0);
}

// Counts are integers: stored as I4 and shown without decimals unless a format asks for them.
TEST(CubeScript, CountMeasuresAreIntegers) {
  SalesProject p;
  // Counts a text field. The type follows from the aggregate and not from the field, so DBTYPE_I4
  // is expected here as well as for the count over Amount.
  AddMeasure(p.doc, u"Orders", u"Count", p.query, Ref(p.product));
  // A stored format changes the FORMAT clause alone: two decimals are shown, and the type stays
  // DBTYPE_I4.
  AddMeasure(p.doc, u"Priced", u"Count", p.query, Ref(p.amount))->m_strFormat = u"#!#2#y";
  const std::string cube = CubeOpenLine(p.Generate());
  EXPECT_NE(cube.find(",MEASURE [Orders] FUNCTION COUNT FORMAT '#,##0' TYPE DBTYPE_I4"), std::string::npos) << cube;
  EXPECT_NE(cube.find(",MEASURE [Priced] FUNCTION COUNT FORMAT '#,##0.00' TYPE DBTYPE_I4"), std::string::npos) << cube;
  EXPECT_NE(cube.find(",MEASURE [Sales] FUNCTION SUM FORMAT '#,##0.00' TYPE DBTYPE_R8"), std::string::npos) << cube;
}

// A reference to a field the query does not have is refused before any script is written,
// naming what holds it; references inside literals and comments are left alone.
TEST(CubeScript, UnknownFieldReferencesAreRefusedBeforeTheScript) {
  // One refused project. A null property or measure leaves that part of the project as it was, so
  // the reference named in the message is the first wrong one met.
  struct Case {
    const char16_t* level;
    const char16_t* property;
    const char16_t* measure;
    const char16_t* message;
  };
  // In the second case the braces inside the string literal and after the apostrophe are skipped,
  // so the level passes and the property's second line is reported. In the third, {sales}.{amount}
  // differs from the real field in case alone and is still refused.
  const Case cases[] = {
      {u"{Sales}.{State}", nullptr, nullptr,
       u"The expression of level \"Product\" in query \"Query1\" refers to {Sales}.{State}, which is not a field of that "
       u"query."},
      {u"{Sales}.{Product} & \"{a}.{b}\" ' {c}.{d}", u"x = 1\r\nvalue = {Store}.{Color}", nullptr,
       u"The expression of property \"Color\" of level \"Product\" in query \"Query1\" refers to {Store}.{Color}, "
       u"which is not a field of that query."},
      {u"{Sales}.{Product}", nullptr, u"{sales}.{amount} * 2",
       u"The expression of measure \"Sales\" in query \"Query1\" refers to {sales}.{amount}, which is not a field of "
       u"that query."},
  };
  auto& ui = pelmaris::core::GetHeadlessUiServices();
  for (const Case& each : cases) {
    SCOPED_TRACE(CString(each.message).ToUtf8());
    SalesProject p;
    p.product_level->SetExpression(p.query->GetIdentifier(), each.level);
    if (each.property) AddProperty(*p.product_level, u"Color", p.query, each.property);
    // Index 1 is the measure Sales, because the document has not been sorted yet.
    if (each.measure) p.doc.m_arrMeasures[1]->SetExpression(p.query->GetIdentifier(), each.measure);
    TempFolder folder;
    // The UI object outlives the case; without this the count of one below would include messages
    // of earlier cases.
    ui.ClearMessages();
    // With 1, 0 as the last arguments the refusal shows a message; the preview test passes 0, 1
    // and expects none.
    EXPECT_THROW(GenerateCubeScript(p.doc, CString(folder.Path().string()), 1, 0), CUserException);
    const auto messages = ui.GetMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, CString(each.message));
    // The check comes before the file is written, so a refused project leaves no script that could
    // be run by mistake.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "cube.vbs"));
  }
}

// Names reach a build's log as one line each: a line break or a terminal escape in a query or
// level name cannot add lines of its own, and a row over the bound is refused by name.
TEST(CubeScript, NamesInTheBuildLogStayOnTheirLine) {
  SalesProject p;
  // The part after the line break would be a statement of its own if the name reached the script
  // unescaped.
  p.query->m_strName = u"Q\r\nWScript.Echo \"PWNED\"";
  p.product_level->m_strName = u"L\x1B[2J";
  // The unknown field is there to provoke the message, which quotes both the level name and the
  // query name.
  p.product_level->SetExpression(p.query->GetIdentifier(), u"{Sales}.{State}");
  TempFolder folder;
  auto& ui = pelmaris::core::GetHeadlessUiServices();
  ui.ClearMessages();
  EXPECT_THROW(GenerateCubeScript(p.doc, CString(folder.Path().string()), 1, 0), CUserException);
  const auto messages = ui.GetMessages();
  ASSERT_EQ(messages.size(), 1u);
  // Control characters appear as visible text: the escape character as \x1B, CR and LF as \r and
  // \n. Quotation marks stay single, since this is a message and not a script literal.
  EXPECT_EQ(messages[0].text, CString(u"The expression of level \"L\\x1B[2J\" in query \"Q\\r\\nWScript.Echo \"PWNED\"\" "
                                      u"refers to {Sales}.{State}, which is not a field of that query."));

  // Restores a valid reference, so that generation succeeds and the line with the row bound can be
  // examined.
  p.product_level->SetExpression(p.query->GetIdentifier(), Ref(p.product));
  const CStringArray lines = p.Generate();
  // Here the name is inside a script literal, so its quotation marks are doubled. The four in a
  // row after PWNED are two marks: the name's own and the one that closes the quoted name. The
  // bound is 1024 * 1024, and a row of exactly that length still passes.
  EXPECT_GE(Find(lines, u"\t\tIf rowLength>1048576 Then Err.Raise 5,\"Pelmaris\",\"A row of the query \"\"Q\\r\\nWScript.Echo "
                        u"\"\"PWNED\"\"\"\" holds more than 1048576 characters.\""),
            0);
}

// The checks a row gets on top of its values run once a row: one trapped line reads every
// floating column, and only when it fails does each column get the check that names it;
// WriteField counts texts toward the row's bound and calls nothing else for them.
TEST(CubeScript, RowChecksRunOncePerRow) {
  SalesProject p;
  const CStringArray lines = p.Generate();
  const std::string text = Text(lines);
  // Columns 0, 3 and 4 are Year, Units and Amount, the double fields. Color is used by nothing and
  // is not selected, so Units follows Product directly as column 3. The factor 0 keeps the sum
  // small, leaving just an error raised by reading or computing a value to be noticed.
  const int check = Find(lines, u"\t\tnumberCheck = oRs_0(0).Value * 0 + oRs_0(3).Value * 0 + oRs_0(4).Value * 0");
  // At least 1 and not 0, because the line before the hit is read next.
  ASSERT_GE(check, 1) << text;
  EXPECT_EQ(lines[check - 1], CString(u"\t\tOn Error Resume Next"));
  // The order matters: the error state is copied to numberFailed before the trap is switched off,
  // and the single checks run after that, untrapped, so that their error can stop the script.
  const CString expected[] = {u"\t\tnumberFailed = Err.Number <> 0", u"\t\tOn Error Goto 0", u"\t\tIf numberFailed Then",
                              u"\t\t\tCheckNumber oRs_0(0)", u"\t\t\tCheckNumber oRs_0(3)", u"\t\t\tCheckNumber oRs_0(4)",
                              u"\t\tEnd If", u"\t\toData.WriteLine"};
  for (int i = 0; i < static_cast<int>(std::size(expected)); ++i) EXPECT_EQ(lines[check + 1 + i], expected[i]) << i;
  // One call per double column in the whole script; a higher count would mean that the slow check
  // also runs elsewhere.
  EXPECT_EQ(Count(text, "CheckNumber oRs_0"), 3) << text;
  const int routine = Find(lines, u"Sub WriteField(data,obj)");
  ASSERT_GE(routine, 0);
  // Fixes the place of the statement within the routine, so a line added before it in the
  // generator means a new offset here.
  EXPECT_EQ(lines[routine + 4], CString(u"\t\trowLength = rowLength + Len(data)"));
  EXPECT_EQ(Count(text, "RowTooLong"), 0);
}

// The data preview runs at every change: an unknown reference there shows no box; the line
// goes to the preview's error file and the document's error text, and a stale page goes.
TEST(CubeScript, PreviewRefusesUnknownReferencesQuietly) {
  SalesProject p;
  p.product_level->SetExpression(p.query->GetIdentifier(), u"{Sales}.{State}");
  const CString message =
      u"The expression of level \"Product\" in query \"Query1\" refers to {Sales}.{State}, which is not a field of "
      u"that query.";
  TempFolder folder;
  // Stands for the page of an earlier preview. It carries the success marker, so if it stayed it
  // could be taken for the result of the refused run.
  WriteBytes(folder.File("cube.txt"), "<!--##SUCCESS##-->");
  auto& ui = pelmaris::core::GetHeadlessUiServices();
  ui.ClearMessages();
  EXPECT_THROW(GenerateCubeScript(p.doc, CString(folder.Path().string()), 0, 1), CUserException);
  EXPECT_TRUE(ui.GetMessages().empty());
  EXPECT_EQ(p.doc.m_strErrorText, message);
  // The file must be UTF-16 little endian with its byte order mark and a final CR LF, so the
  // expected bytes are put together in that order.
  EXPECT_EQ(ReadBytes(folder.File("cube.err")), pelmaris::core::ByteOrderMarkBytes(pelmaris::core::TextEncoding::Utf16Le) +
                                                   pelmaris::core::Utf16ToUtf16LeBytes((message + u"\r\n").Str()));
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "cube.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "cube.vbs"));
}

TEST(CubeScript, KeepsOldCubeAndFailsEmptyCube) {
  SalesProject p;
  const CStringArray lines = p.Generate();
  const std::string text = Text(lines);
  // The script holds no DeleteFile at all, so no statement of that name can remove the previous
  // cube before a new one exists.
  EXPECT_EQ(text.find("DeleteFile"), std::string::npos);
  // An empty cube ends with 103. The progress dialog takes 102 as completed and treats another
  // exit code as a failure, so the two paths must not share a code.
  const int empty = Find(lines, u"\tWScript.Echo \"Error : Cube is empty.\"");
  ASSERT_GE(empty, 0);
  EXPECT_EQ(lines[empty + 1], u"\tWScript.Quit 103");
  // One comparison proves two things: a missing line would give -1 and fail, and a present one
  // must come after the empty-cube exit.
  EXPECT_GE(Find(lines, u"WScript.Quit 102"), empty);
  // The statement is tried in both notations, the standard one last and untrapped.
  EXPECT_GE(Find(lines, u"  Set oRs_0 = oConn_0.Execute(\"SELECT [Sales].[Year],[Sales].[Month],[Sales].[Product],"
                        u"[Sales].[Units],[Sales].[Amount] FROM [Sales]\")"),
            0);
  // The same statement as above but indented by four blanks instead of two. Find compares whole
  // lines, so the indentation is what tells the second attempt from the first.
  EXPECT_GE(Find(lines, u"    Set oRs_0 = oConn_0.Execute(\"SELECT [Sales].[Year],[Sales].[Month],[Sales].[Product],"
                        u"[Sales].[Units],[Sales].[Amount] FROM [Sales]\")"),
            0);
}

// A text-file query inside a parent-child pre-pass writes schema.ini once per query through
// the same variable; the script declares it once.
TEST(CubeScript, ParentChildPrepassDeclaresEachNameOnce) {
  CTarnwickDoc doc;
  doc.SetPathName(u"/data/Staff.cubproj");
  // Two queries of the same shape are needed, since a declaration written once per query would
  // show up twice only then.
  for (const char16_t* name : {u"Query1", u"Query2"}) {
    CQuery* query = AddQuery(doc, name);
    CTable* employee = AddTable(*query, u"employee.csv", 2, kSourceTextFiles);
    employee->m_strConnectionString =
        u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"\"\" + ###PATH### + \"\"\";Extended Properties=text;";
    employee->m_arrSourceFiles.Add(u"/data/employee.csv");
    employee->m_nTextFormat = 1;
    employee->m_strFieldDelimiter = u",";
    AddField(*employee, u"employee_id", kAdDouble);
    AddField(*employee, u"supervisor_id", kAdDouble);
    AddField(*employee, u"full_name");
    AddField(*employee, u"salary", kAdDouble);
  }
  CDimension* staff = AddDimension(doc, u"Staff", kDimensionParentChild);
  CDimension* other = AddDimension(doc, u"Name");
  // The levels and properties start without expressions, because each needs one for each of the
  // two queries; the loop below sets them.
  CLevel* level = AddLevel(*staff, u"Employee", nullptr, {});
  AddProperty(*level, u"key");
  AddProperty(*level, u"parent");
  CLevel* name_level = AddLevel(*other, u"Name", nullptr, {});
  for (const auto& query : doc.m_arrQueries) {
    CTable& table = *query->m_arrTables[0];
    // Field 2, full_name, is the member name; field 0, employee_id, is the key and field 1,
    // supervisor_id, the parent. Properties are addressed by the order in which they were added: 0
    // is key, 1 is parent.
    level->SetExpression(query->GetIdentifier(), Ref(table.m_arrFields[2]));
    level->m_arrProperties[0]->SetExpression(query->GetIdentifier(), Ref(table.m_arrFields[0]));
    level->m_arrProperties[1]->SetExpression(query->GetIdentifier(), Ref(table.m_arrFields[1]));
    name_level->SetExpression(query->GetIdentifier(), Ref(table.m_arrFields[2]));
  }
  // Just the first query supplies the measure, so the second contributes to the dimensions alone.
  AddMeasure(doc, u"Salary", u"Sum", doc.m_arrQueries[0], Ref(doc.m_arrQueries[0]->m_arrTables[0]->m_arrFields[3]));

  const CStringArray lines = CCubeScriptGenerator(doc, u"/work/W", false).Generate();
  const std::string text = Text(lines);
  // The line feed in the search text keeps longer names that begin alike, such as one with a
  // further suffix, out of the count.
  EXPECT_EQ(Count(text, "Dim schema_pc_1\n"), 1) << text;
  EXPECT_EQ(Count(text, "'Parent Dimension Staff _pc_1\n"), 1);
  EXPECT_EQ(Count(text, "oData_pc_1.WriteLine\n"), 2);  // one row section per query
  // The pre-pass reads the three fields of the hierarchy and leaves salary out. The file name is
  // known only at run time, so the script itself doubles a "]" in it with Replace.
  EXPECT_NE(text.find("Set oRs_pc_1_0 = oConn_pc_1.Execute(\"SELECT [employee_id],[supervisor_id],[full_name] FROM "
                      "[\" + Replace(filename_pc_1,\"]\",\"]]\") + \"]\")"),
            std::string::npos);
  // The ###PATH### placeholder has become the variable path_pc_1, joined between the quotation
  // marks that the connection text brought along.
  EXPECT_NE(text.find("oConn_pc_1.Open \"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"\"\" + path_pc_1 + "
                      "\"\"\";Extended Properties=text;\""),
            std::string::npos);
  // The helper cube needs a measure, so the name column is used twice: once for the member name
  // and once for MEASUREPC.
  EXPECT_NE(text.find("InsertInto=\" & ConnectionValue(\"INSERT INTO [cube_pc_1]([DIMPC].NAME,[DIMPC].[key],[DIMPC].[parent],"
                      "[MEASURES].MEASUREPC) SELECT Cube.[C_Employee_name],Cube.[C_0_key],Cube.[C_1_parent],"
                      "Cube.[C_Employee_name] FROM [cube_pc_1.txt] as Cube\") & \"; \""),
            std::string::npos);
  EXPECT_NE(text.find("schema_pc_1.WriteLine \"Col2 =\"\"C_0_key\"\" Text\""), std::string::npos);
  EXPECT_NE(text.find("pos=InStrRev(file_pc_1,\"/\")"), std::string::npos);
  // A key the hierarchy lacks still fills the dimension's columns.
  const int known = Find(lines, u"If dico_pc_1.Exists(DataText(value)) Then");
  ASSERT_GE(known, 0);
  EXPECT_EQ(lines[known + 3], u"\toData.Write blank_pc_1");
  // Inside the script literal each pair of quotation marks is one mark, so the text appended is
  // two empty quoted columns, each with its semicolon.
  EXPECT_NE(text.find("          blank_pc_1 = blank_pc_1 & \"\"\"\"\";\"\"\"\";\"\n"), std::string::npos);
  // Declarations: no name twice at the top level.
  EXPECT_EQ(Count(text, "Dim oRs_pc_1_0\n"), 1);
  EXPECT_EQ(Count(text, "Dim oRs_pc_1_1\n"), 1);
}

// A text-file table without files reads nothing, and its script still compiles: no
// placeholder is left in the connection text.
TEST(CubeScript, TextQueryWithoutFilesLeavesNoPlaceholder) {
  SalesProject p;
  // The kind changes to text files, but no source file is added, so the list of files stays empty.
  p.sales->m_nSourceKind = kSourceTextFiles;
  p.sales->m_strConnectionString =
      u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"\"\" + ###PATH### + \"\"\";Extended Properties=text;";
  const std::string text = Text(p.Generate());
  EXPECT_EQ(text.find("###"), std::string::npos) << text;
  // The loop over an empty array compiles and its body is not entered. As there is no file to
  // describe, the script does not mention schema_0 either.
  EXPECT_NE(text.find("files_0=Array()\nFor each file_0 in files_0\n"), std::string::npos);
  EXPECT_EQ(text.find("schema_0"), std::string::npos);
}

TEST(CubeScript, PreviewWritesOneQueryAsHtmlAndQuits) {
  SalesProject p;
  // Contains the three characters HTML reserves. They must be escaped both in the link target and
  // in the visible text.
  p.product_dimension->m_strName = u"P<&>";
  AddQuery(p.doc, u"Other");
  // No query is selected. A preview is still written, and the second query, Other, must not be in
  // it.
  p.doc.m_nCurrentQuery = -1;
  const CStringArray lines = p.Generate(true);
  const std::string text = Text(lines);
  EXPECT_EQ(text.find("'Excel"), std::string::npos);
  EXPECT_EQ(text.find("Generating cube"), std::string::npos);
  EXPECT_EQ(text.find("'Query Other"), std::string::npos);
  const int close = Find(lines, u"oData.Close");
  ASSERT_GE(close, 0);
  // The marker is the last thing written before the file is closed, so a page that has it was
  // written to its end.
  EXPECT_EQ(lines[close - 1], u"oData.WriteLine \"<!--##SUCCESS##-->\"");
  EXPECT_EQ(lines[close + 1], u"WScript.Quit");
  const int limit = Find(lines, u"\t\tIf count>200 Then");
  ASSERT_GE(limit, 0);
  // The counter is raised directly before it is compared with 200, so the row just read is
  // included.
  EXPECT_EQ(lines[limit - 1], u"\t\tcount = count + 1");
  // The two True arguments of CreateTextFile mean overwrite and Unicode, so a repeated preview
  // replaces the file and keeps characters outside the 8-bit range.
  EXPECT_NE(text.find("Set oSqlquery = fso.CreateTextFile(mydatapath & \"sqlquery.txt\",True,True)"), std::string::npos);
  // The colspan values come from the project: 1 for the single level of the dimension and 2 for
  // the two measures.
  EXPECT_NE(text.find("<td  bgcolor=\"\"#50AE50\"\" colspan=1><a style=\"\"color:blue\"\" "
                      "href=\"\"DIMENSION.HTM#dim=P&lt;&amp;&gt;\"\">P&lt;&amp;&gt;</a></td><td  "
                      "bgcolor=\"\"#50AE50\"\" colspan=2>Measures</td>"),
            std::string::npos);
}

TEST(CubeScript, ScriptFileIsPrivateUtf16WithCrLf) {
  TempFolder folder;
  const CString path = folder.File("cube.vbs");
  // The old content is longer than the new, so bytes left over from it would show if the file were
  // not truncated.
  WriteBytes(path, "old content that is longer than the new one");
  ::chmod(path.ToUtf8().c_str(), 0644);
  CStringArray lines;
  lines.Add(u"Dim \u00e9");
  lines.Add(u"");
  WriteScriptFile(path, lines);
  // 20 bytes: 2 for the byte order mark, 10 for the five characters of the first line, 4 for its
  // CR LF and 4 for the empty line's CR LF. The length is given because the text contains zero
  // bytes, and the literal is split because the D would otherwise be read as part of the
  // hexadecimal escape.
  EXPECT_EQ(ReadBytes(path), std::string("\xFF\xFE" "D\0i\0m\0 \0\xE9\0\r\0\n\0\r\0\n\0", 20));
  struct stat status {};
  ASSERT_EQ(::stat(path.ToUtf8().c_str(), &status), 0);
  // The file existed with mode 0644, so its rights must be narrowed on rewriting too and not just
  // when it is created.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  try {
    WriteScriptFile(folder.File("missing/cube.vbs"), lines);
    // Without this line the test would pass if no exception came.
    ADD_FAILURE() << "no exception for a missing folder";
  } catch (const CFileException& error) {
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    // Compares with strerror instead of a fixed text, since the wording belongs to the system.
    EXPECT_NE(error.GetErrorMessage().ToUtf8().find(std::strerror(ENOENT)), std::string::npos) << error.GetErrorMessage().ToUtf8();
  }
}

// A log path selects the unattended form: three arguments, and both streams appended to one log,
// so that earlier runs stay in it. An empty path selects the interactive form, which writes
// cube.log and cube.err separately and starts them anew, since the progress dialog reads them as
// the outcome of this run.
TEST(CubeScript, UnattendedLogAppendsBothStreams) {
  const auto with_log = ScriptProcessOptions(u"/w", u"/logs/run.log");
  EXPECT_EQ(with_log.argv.size(), 3u);
  EXPECT_EQ(with_log.argv[1], u"/nologo");
  EXPECT_EQ(with_log.stdout_file, u"/logs/run.log");
  EXPECT_TRUE(with_log.stdout_append && with_log.stderr_to_stdout);
  const auto interactive = ScriptProcessOptions(u"/w", u"");
  // The //U switch makes the host write redirected output as Unicode, which is how the progress
  // dialog reads both files.
  EXPECT_EQ(interactive.argv[1], u"//U");
  EXPECT_EQ(interactive.argv[3], u"/w/cube.vbs");
  EXPECT_EQ(interactive.stdout_file, u"/w/cube.log");
  EXPECT_EQ(interactive.stderr_file, u"/w/cube.err");
  EXPECT_FALSE(interactive.stdout_append);
}

}  // namespace
