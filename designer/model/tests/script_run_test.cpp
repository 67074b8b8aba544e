#include <gtest/gtest.h>

#include "designer/model/SchemaIni.h"
#include "designer/model/ScriptLibrary.h"
#include "platform/core/split_array.h"
#include "designer/model/TarnwickDoc.h"
#include "designer/model/tests/model_builders.h"
#include "designer/model/tests/script_host_support.h"
#include "designer/model/tests/transformation_builders.h"
#include "platform/core/locale.h"
#include "platform/core/tests/compiled_locales.h"
#include "platform/core/tests/missing_peer.h"

namespace {

class ModelScriptRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScriptHostBuilt()) PELMARIS_MISSING_PEER("the script host");
    lines_.Append(CSplitArray(LoadScriptLibrary()));
  }

  std::vector<CString> Run() { return RunScript(folder_, lines_); }

  TempFolder folder_;
  CStringArray lines_;
};

TEST(ModelScriptLibraryTest, IsSevenBitTextWithCrLf) {
  const CString library = LoadScriptLibrary();
  ASSERT_FALSE(library.IsEmpty());
  for (int pos = 0; pos < library.GetLength(); ++pos) {
    ASSERT_LT(library[pos], 0x80);
    if (library[pos] == u'\n') {
      ASSERT_EQ(library[pos - 1], u'\r');
    }
  }
}

TEST_F(ModelScriptRunTest, ConvertToDate) {
  struct Case {
    const char16_t* value;
    const char16_t* format;
    const char16_t* months;
    const char16_t* expected;  // year-month-day hour:minute
  };
  const Case cases[] = {
      {u"03/15/2024", u"%M/%D/%Y", u"", u"2024-3-15 0:0"},
      {u"15-Mar-24", u"%D-%MN-%Y", u"Jan;Feb;Mar;Apr", u"2024-3-15 0:0"},
      {u"", u"%M/%D/%Y", u"", u"1970-1-1 0:0"},
      {u"7/5/08", u"%D/%M/%Y", u"", u"2008-5-7 0:0"},
      {u"31/12/1999", u"%D/%M/%Y", u"", u"1999-12-31 0:0"},
      {u"01/01/79", u"%D/%M/%Y", u"", u"2079-1-1 0:0"},
      {u"01/01/80", u"%D/%M/%Y", u"", u"1980-1-1 0:0"},
      {u"20081231", u"%Y%M%D", u"", u"2008-12-31 0:0"},
      {u"5 march 2008", u"%D %MN %Y", u"January;February;March;April", u"2008-3-5 0:0"},
      {u"2008-05", u"%Y-%M", u"", u"1970-1-1 0:0"},
      {u"not a date", u"%D/%M/%Y", u"", u"1970-1-1 0:0"},
      {u"07/05/2008 13:45:10", u"%D/%M/%Y %H:%N:%S", u"", u"2008-5-7 13:45"},
      {u"07/05/2008 13:45", u"%D/%M/%Y %H:%N", u"", u"2008-5-7 0:0"},  // no seconds: no time
      {u"2008 7", u"%Y %MN%D", u"Jan;;Mar", u"2008-2-7 0:0"},  // an empty name matches without consuming
  };
  for (const Case& each : cases) {
    lines_.Add(u"d = ConvertToDate(" + ScriptStringLiteral(each.value) + u"," + ScriptStringLiteral(each.format) + u"," +
               ScriptStringLiteral(each.months) + u")");
    lines_.Add(u"WScript.Echo Year(d) & \"-\" & Month(d) & \"-\" & Day(d) & \" \" & Hour(d) & \":\" & Minute(d)");
  }
  const auto echoed = Run();
  ASSERT_EQ(echoed.size(), std::size(cases));
  for (size_t case_idx = 0; case_idx < echoed.size(); ++case_idx) {
    SCOPED_TRACE(CString(cases[case_idx].value).ToUtf8());
    EXPECT_EQ(echoed[case_idx], CString(cases[case_idx].expected));
  }
}

TEST_F(ModelScriptRunTest, ConvertToNumber) {
  lines_.Add(u"WScript.Echo ConvertToNumber(\"1.234,5\", \",\") = 1234.5");
  lines_.Add(u"WScript.Echo ConvertToNumber(\"12.5\", \"\")");
  lines_.Add(u"WScript.Echo ConvertToNumber(\"-7 kg\", \".\")");
  lines_.Add(u"On Error Resume Next");
  lines_.Add(u"x = ConvertToNumber(\"n/a\", \".\")");
  lines_.Add(u"WScript.Echo Err.Number <> 0");
  EXPECT_EQ(Run(), (std::vector<CString>{u"True", u"125", u"-7", u"True"}));
}

// Values as the cube engine reads them from a data file: numbers with a point, dates as
// year-month-day, texts as they are. A number given to Convert-to-number, or a date to
// Convert-to-date, stays as it is.
TEST_F(ModelScriptRunTest, DataTextAndNumbersThatAreNumbersAlready) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"DataText(1.5)", u"1.5"},
      {u"DataText(-0.125)", u"-0.125"},
      {u"DataText(CCur(2.25))", u"2.25"},
      {u"DataText(CLng(7))", u"7"},
      {u"DataText(0.1 + 0.2)", u"0.30000000000000004"},  // CStr writes 0.3, another Double
      {u"DataText(CWhole(CLng(7)) * 3)", u"21"},
      {u"TypeName(CWhole(\"12\"))", u"Double"},
      {u"DataText(DateSerial(1997,1,2) + TimeSerial(3,4,5))", u"1997-01-02 03:04:05"},
      {u"DataText(\"1,5 a.b\")", u"1,5 a.b"},
      {u"IsNull(DataText(Null))", u"True"},
      {u"ConvertToNumber(1.5, \",\") = 1.5", u"True"},
      {u"ConvertToDate(DateSerial(1997,1,2), \"%D.%M.%Y\", \"\") = DateSerial(1997,1,2)", u"True"},
  };
  for (const auto& [expression, expected] : cases) lines_.Add(u"WScript.Echo " + CString(expression));
  const auto echoed = Run();
  ASSERT_EQ(echoed.size(), std::size(cases));
  for (size_t case_idx = 0; case_idx < echoed.size(); ++case_idx) {
    EXPECT_EQ(echoed[case_idx], CString(cases[case_idx].second)) << CString(cases[case_idx].first).ToUtf8();
  }
}

TEST_F(ModelScriptRunTest, EmittedFunctionsComputeTheTransformedValues) {
  pelmaris::core::ScopedLocale locale(pelmaris::core::Locale::Posix());
  struct FieldCase {
    std::vector<std::unique_ptr<CTransformationGroupBase>> steps;
    std::vector<std::pair<CString, CString>> values;  // script input expression, echoed result
  };
  std::vector<FieldCase> cases;
  auto add = [&cases](std::vector<std::unique_ptr<CTransformationGroupBase>> steps,
                      std::vector<std::pair<CString, CString>> values) {
    cases.push_back(FieldCase{std::move(steps), std::move(values)});
  };
  {
    std::vector<std::unique_ptr<CTransformationGroupBase>> steps;
    steps.push_back(Replace(u"o", u"0\"", 0));
    add(std::move(steps), {{u"\"fOo\"", u"f0\"0\""}});
  }
  {
    std::vector<std::unique_ptr<CTransformationGroupBase>> steps;
    steps.push_back(Extract(false, false, false, u"-", 0, false));
    add(std::move(steps), {{u"\"ab-cd\"", u"ab-"}, {u"\"abcd\"", u""}});
  }
  {
    std::vector<std::unique_ptr<CTransformationGroupBase>> steps;
    steps.push_back(Extract(true, false, false, u"-", 0, false));
    add(std::move(steps), {{u"\"ab-cd\"", u"cd"}, {u"\"abcd\"", u"abcd"}});
  }
  {
    std::vector<std::unique_ptr<CTransformationGroupBase>> steps;
    steps.push_back(Extract(true, true, false, u"/", 0, false));
    steps.push_back(Extract(true, true, false, u"-", 0, true));
    add(std::move(steps), {{u"\"a-b/c\"", u"a-"}});
  }
  {
    std::vector<std::unique_ptr<CTransformationGroupBase>> steps;
    steps.push_back(Mapping({{u"North", {u"N", u"NE"}}}, u"Other"));
    steps.push_back(Mapping({{u"Top", {u"North"}}}, u""));
    add(std::move(steps), {{u"\"NE\"", u"Top"}, {u"\"n\"", u"Other"}});
  }
  {
    std::vector<std::unique_ptr<CTransformationGroupBase>> steps;
    steps.push_back(ConvertToNumber(u","));
    steps.push_back(Ranges({MakeRange(u"small", 0, false, 1000, true, 3), MakeRange(u"big", 1000, false, 0, false, 1),
                            MakeRange(u"none", 0, false, 0, false, 0)}));
    add(std::move(steps), {{u"\"1.234,5\"", u"big"}, {u"\"12\"", u"small"}});
  }
  {
    std::vector<std::unique_ptr<CTransformationGroupBase>> steps;
    steps.push_back(Custom(u"a = a & \"!\"\r\na = UCase(a)\r\n"));
    add(std::move(steps), {{u"\"hi\"", u"HI!"}});
  }

  CTable table;
  std::vector<CString> expected;
  for (size_t field_idx = 0; field_idx < cases.size(); ++field_idx) {
    CField& field = *table.m_arrFields[table.AddField(std::make_unique<CField>())];
    field.m_nKind = kFieldTransformed;
    for (auto& step : cases[field_idx].steps) field.AddTransformation(std::move(step));
    CString key;
    key.Format(u"0_0_%d", static_cast<int>(field_idx));
    field.AppendTransformationDeclarations(lines_, key, -1);
    field.AppendTransformationFunctions(lines_, key, -1);
    for (const auto& [input, result] : cases[field_idx].values) {
      lines_.Add(u"WScript.Echo TransformationCode_" + key + u"(" + input + u")");
      expected.push_back(result);
    }
  }
  lines_.Add(u"WScript.Echo TransformationCodeSort_0_0_5(5) & TransformationCodeSort_0_0_5(1001) & TransformationCodeSort_0_0_5(-3)");
  expected.push_back(u"012");
  EXPECT_EQ(Run(), expected);
}

// Other tables and the user keep their sections of the folder's schema.ini: only the sections
// of the file written are replaced, every other byte stays, and a second run changes nothing.
TEST_F(ModelScriptRunTest, SchemaIniReplacesOnlyTheSectionOfItsFile) {
  CTable table;
  table.m_nTextFormat = 1;
  table.m_strFieldDelimiter = u";";
  table.m_nColumnNamesInFirstLine = 1;
  AddField(table, u"Region", 200);
  const std::string section =
      "[sales.csv]\r\nFormat=Delimited(;)\r\nColNameHeader=True\r\nMaxScanRows=25\r\nCharacterSet=ANSI\r\n"
      "Col1=\"Region\" Text\r\n";
  const std::string others = "; kept by hand\r\n[other.csv]\r\nFormat=Delimited(|)\r\n\r\n";
  struct Case {
    const char* name;
    const char* before;  // nullptr: no schema.ini yet
    std::string after;
  };
  const Case cases[] = {
      {"no file", nullptr, section},
      {"empty file", "", section},
      {"other sections", "; kept by hand\r\n[other.csv]\r\nFormat=Delimited(|)\r\n\r\n", others + section},
      {"old section between others",
       "; kept by hand\r\n[other.csv]\r\nFormat=Delimited(|)\r\n\r\n[ Sales.CSV ]\r\nFormat=FixedLength\r\n"
       "Col1=\"Old\" Text\r\n[notes.txt]\nFormat=TabDelimited\nCharacterSet=OEM",
       others + "[notes.txt]\nFormat=TabDelimited\nCharacterSet=OEM\r\n" + section},
      {"old section last", "[sales.csv]\r\nFormat=FixedLength\r\n[other.csv]\r\nFormat=Delimited(|)\r\n[sales.csv]\r\nX=1",
       "[other.csv]\r\nFormat=Delimited(|)\r\n" + section},
      // Another program's sections in UTF-8, and in Windows-1252 with its unassigned bytes, keep their bytes.
      {"utf-8 section", "[\xC3\x9C" "ber.csv]\r\nCol1=\"\xC3\x9C\" Text\r\n",
       "[\xC3\x9C" "ber.csv]\r\nCol1=\"\xC3\x9C\" Text\r\n" + section},
      {"windows-1252 section", "[caf\xE9.csv]\r\n; \x81\x8D\x9D\r\n", "[caf\xE9.csv]\r\n; \x81\x8D\x9D\r\n" + section},
  };
  lines_.Add(u"Set fso = CreateObject(\"Scripting.FileSystemObject\")");
  AppendSchemaIniScript(u"_1", &table, lines_, ScriptStringLiteral(CString(folder_.Path().string())),
                        u"\"sales.csv\"");
  const auto schema = folder_.Path() / "schema.ini";
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    std::filesystem::remove(schema);
    if (each.before) std::ofstream(schema, std::ios::binary) << each.before;
    for (int run = 0; run < 2; ++run) {
      EXPECT_EQ(Run(), std::vector<CString>{});
      std::ifstream in(schema, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), each.after);
    }
  }
}

// On a Windows-1252 desktop (C) a name the code page cannot hold makes the file UTF-8 behind its
// mark: every name stays whole, file names keep their very characters (decomposed ones too), the
// other sections keep their text, and a second run reads back what the first wrote. Where every
// name fits, the file is in the code page, as other programs read it.
TEST_F(ModelScriptRunTest, SchemaIniKeepsNamesTheDesktopsCodePageCannotHold) {
  const pelmaris::testing::ScopedEnvironment western({{"LC_ALL", "C"}});
  const std::string mark = "\xEF\xBB\xBF";
  const auto section = [](const std::string& file, const std::string& column) {
    return "[" + file + "]\r\nFormat=Delimited(;)\r\nColNameHeader=True\r\nMaxScanRows=25\r\nCharacterSet=ANSI\r\nCol1=\"" +
           column + "\" Text\r\n";
  };
  struct Case {
    const char* name;
    const char16_t* file;
    const char16_t* column;
    std::string before;  // empty: no schema.ini yet
    std::string after;
  };
  const Case cases[] = {
      {"a column beyond the code page", u"sales.csv", u"M\u011bsto", "", mark + section("sales.csv", "M\xC4\x9Bsto")},
      {"a file name beyond it beside another program's section", u"Plze\u0148.csv", u"Region",
       "[caf\xE9.csv]\r\nFormat=TabDelimited\r\n",
       mark + "[caf\xC3\xA9.csv]\r\nFormat=TabDelimited\r\n" + section("Plze\xC5\x88.csv", "Region")},
      {"a decomposed file name", u"Plzen\u030C.csv", u"Region", "", mark + section("Plzen\xCC\x8C.csv", "Region")},
      {"a UTF-8 file whose other section needs it", u"sales.csv", u"Region",
       mark + "[Plze\xC5\x88.csv]\r\nFormat=TabDelimited\r\n",
       mark + "[Plze\xC5\x88.csv]\r\nFormat=TabDelimited\r\n" + section("sales.csv", "Region")},
      {"every name fits again", u"sales.csv", u"Caf\u00e9", mark + "[other.csv]\r\n",
       "[other.csv]\r\n" + section("sales.csv", "Caf\xE9")},
  };
  const auto schema = folder_.Path() / "schema.ini";
  const CStringArray library = lines_;
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    CTable table;
    table.m_nTextFormat = 1;
    table.m_strFieldDelimiter = u";";
    table.m_nColumnNamesInFirstLine = 1;
    AddField(table, each.column, 200);
    lines_.Copy(library);
    lines_.Add(u"Set fso = CreateObject(\"Scripting.FileSystemObject\")");
    AppendSchemaIniScript(u"", &table, lines_, ScriptStringLiteral(CString(folder_.Path().string())),
                          ScriptStringLiteral(CString(each.file)));
    std::filesystem::remove(schema);
    if (!each.before.empty()) std::ofstream(schema, std::ios::binary) << each.before;
    for (int run = 0; run < 2; ++run) {
      EXPECT_EQ(Run(), std::vector<CString>{});
      std::ifstream in(schema, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), each.after);
    }
  }
}

}  // namespace
