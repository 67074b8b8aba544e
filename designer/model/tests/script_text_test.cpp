#include <gtest/gtest.h>

#include <algorithm>

#include "designer/model/IdentifierQuoting.h"
#include "designer/model/SchemaIni.h"
#include "platform/core/split_array.h"
#include "platform/core/text_escape.h"
#include "designer/model/TarnwickDoc.h"
#include "designer/model/TransformationGroupRanges.h"
#include "designer/model/tests/model_builders.h"
#include "designer/model/tests/model_test_support.h"

namespace {

std::vector<CString> Lines(const CStringArray& lines) { return std::vector<CString>(lines.begin(), lines.end()); }

TEST(ModelQuotingTest, IdentifiersAndTableNames) {
  struct Case {
    int style;
    const char16_t* schema;
    const char16_t* table;
    const char16_t* quoted;
  };
  const Case cases[] = {
      {0, u"dbo", u"Sales", u"\"dbo\".\"Sales\""},
      {1, u"", u"Sales", u"`Sales`"},
      {2, u"dbo", u"Order Details", u"[dbo].[Order Details]"},
      {2, u"", u"Order Details", u"[Order Details]"},
      {3, u"dbo", u"Order Details", u"dbo.Order Details"},
      {2, u"", u"a]b", u"[a]]b]"},  // the closing delimiter is doubled
      {0, u"", u"a\"b", u"\"a\"\"b\""},
      {1, u"", u"a`b", u"`a``b`"},
      {4, u"dbo", u"Sales", u""},
      {-1, u"", u"Sales", u""},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(CString(each.quoted).ToUtf8());
    EXPECT_EQ(CTarnwickDoc::QuoteTableName(each.style, each.schema, each.table), CString(each.quoted));
  }
  EXPECT_EQ(QuoteIdentifier(3, u"a]b"), CString(u"a]b"));
}

TEST(ModelSplitArrayTest, PiecesBetweenCrLf) {
  const std::pair<const char16_t*, std::vector<CString>> cases[] = {
      {u"", {u""}}, {u"a\r\nb", {u"a", u"b"}}, {u"a\r\n", {u"a", u""}}, {u"a\nb\r", {u"a\nb\r"}}};
  for (const auto& [text, pieces] : cases) EXPECT_EQ(Lines(CSplitArray(text)), pieces);
  EXPECT_TRUE(IsBlankText(u" \t\r\n"));
  EXPECT_FALSE(IsBlankText(u" x"));
}

class ModelValueLinesTest : public ::testing::Test {
 protected:
  ModelValueLinesTest() {
    CTable* sales = AddTable(query_, u"Sales");
    CField* amount = AddField(*sales, u"Amount", 5);
    amount->m_nColumnPosition = 3;
    AddField(*sales, u"Region", 200)->m_nColumnPosition = 0;
    CField* band = AddTransformedField(*sales, u"Band");
    band->AddTransformation(std::make_unique<CTransformationGroupRanges>());
  }

  std::vector<CString> Write(const CString& expression, bool write = true) {
    CStringArray lines;
    doc_.AppendWriteFieldCode(2, &query_, expression, u"oRs_2", lines, u"oStream", write);
    return Lines(lines);
  }

  CTarnwickDoc doc_;
  CQuery query_{&doc_, true};
};

TEST_F(ModelValueLinesTest, PrefixesOnlySingleLineExpressionsThatDoNotAssign) {
  const std::pair<const char16_t*, std::vector<CString>> cases[] = {
      {u"3", {u"value=3", u"WriteField value,oStream"}},
      {u"value = 3", {u"value = 3", u"WriteField value,oStream"}},
      {u" Value\t=3", {u" Value\t=3", u"WriteField value,oStream"}},
      {u"values=3", {u"value=values=3", u"WriteField value,oStream"}},
      {u"x = 1\r\nvalue = x", {u"x = 1", u"value = x", u"WriteField value,oStream"}},
      {u" \t", {u" \t", u"WriteField value,oStream"}},
      {u"", {u"", u"WriteField value,oStream"}},
      // A trailing line break must not hide the missing assignment.
      {u"3\r\n", {u"value=3", u"WriteField value,oStream"}},
      // Nor may a leading one split the assignment from its expression.
      {u"\r\n3", {u"value=3", u"WriteField value,oStream"}},
      {u" \r\n\t{Sales}.{Amount} ", {u"value=CDbl(oRs_2(3).Value)", u"WriteField value,oStream"}},
  };
  for (const auto& [expression, lines] : cases) {
    SCOPED_TRACE(CString(expression).ToUtf8());
    EXPECT_EQ(Write(expression), lines);
  }
  EXPECT_EQ(Write(u"3", false), std::vector<CString>{u"value=3"});
}

TEST_F(ModelValueLinesTest, FieldReferencesBecomeRowReferences) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"{Sales}.{Amount} * 2", u"CDbl(oRs_2(3).Value) * 2"},
      {u"{Sales}.{Region} & {Sales}.{Region}", u"CStr(oRs_2(0).Value) & CStr(oRs_2(0).Value)"},
      {u"#{Sales}.{Band}# & {Sales}.{Band}", u"transformationSort_2_0_2 & transformation_2_0_2"},
      {u"#{Sales}.{Amount}#", u"#CDbl(oRs_2(3).Value)#"},
      {u"{sales}.{amount}", u"{sales}.{amount}"},
      {u"{Other}.{Amount}", u"{Other}.{Amount}"},
  };
  for (const auto& [expression, expanded] : cases) {
    SCOPED_TRACE(CString(expression).ToUtf8());
    EXPECT_EQ(doc_.ExpandScriptFieldReferences(2, &query_, expression, u"oRs_2"), CString(expanded));
  }
}

// The lines that build the file's section, each "<text>=<text> & <literal> & vbCrLf", as their literals.
std::vector<CString> SectionLines(const CStringArray& lines) {
  std::vector<CString> section;
  for (const CString& line : lines) {
    const int start = line.Find(u" & ");
    if (line.Left(10) != u"schemaText" || start < 0 || line.Right(9) != u" & vbCrLf") continue;
    section.push_back(line.Mid(start + 3, line.GetLength() - start - 3 - 9));
  }
  return section;
}

TEST(ModelSchemaIniTest, LinesOfADelimitedAndAFixedWidthTable) {
  CTable table;
  table.m_nTextFormat = 1;
  table.m_strFieldDelimiter = u";";
  table.m_nColumnNamesInFirstLine = 1;
  table.m_strTextDelimiter = u"\"";
  AddField(table, u"Region", 200);
  AddTransformedField(table, u"Region Transformed");
  AddField(table, u"100%", 5);
  AddField(table, u"Say \"hi\"", 200);
  AddField(table, u"", 5);
  CStringArray lines;
  AppendSchemaIniScript(u"_1", &table, lines, u"folder", u"fileName");
  EXPECT_EQ(lines[0], CString(u"Dim schema_1"));
  EXPECT_EQ(SectionLines(lines), (std::vector<CString>{
                                     u"\"[\"+fileName+\"]\"",
                                     u"\"Format=Delimited(;)\"",
                                     u"\"ColNameHeader=True\"",
                                     u"\"MaxScanRows=25\"",
                                     u"\"CharacterSet=ANSI\"",
                                     u"\"TextDelimiter=\"\"\"",
                                     u"\"Col1=\"\"Region\"\" Text\"",
                                     u"\"Col2=\"\"100%\"\" Double\"",
                                     u"\"Col3=\"\"Say \"\"\"\"hi\"\"\"\"\"\" Text\"",
                                 }));
  EXPECT_EQ(lines[lines.GetSize() - 2], CString(u"schema_1.Close"));

  const std::pair<std::pair<int, const char16_t*>, const char16_t*> formats[] = {
      {{1, u"\t"}, u"\"Format=TabDelimited\""},
      {{2, u";"}, u"\"Format=FixedLength\""},
  };
  for (const auto& [settings, format_line] : formats) {
    table.m_nTextFormat = settings.first;
    table.m_strFieldDelimiter = settings.second;
    table.m_strTextDelimiter.Empty();
    table.m_nColumnNamesInFirstLine = 0;
    CStringArray other;
    AppendSchemaIniScript(u"", &table, other, u"f", u"n");
    const auto written = SectionLines(other);
    ASSERT_GE(written.size(), 6u);
    EXPECT_EQ(written[1], CString(format_line));
    EXPECT_EQ(written[2], CString(u"\"ColNameHeader=False\""));
    EXPECT_EQ(written[5], CString(u"\"Col1=\"\"Region\"\" Text\""));  // no TextDelimiter line
  }
}

// A fixed-width file is read by the widths the table stores; its last column runs to the end of
// the line unless it has a width of its own.
TEST(ModelSchemaIniTest, FixedWidthColumnsCarryTheirWidths) {
  CTable table;
  table.m_nTextFormat = 2;
  table.m_nColumnNamesInFirstLine = 1;
  const std::pair<const char16_t*, int> fields[] = {{u"Code", 4}, {u"Name", 12}, {u"Amount", -1}};
  for (const auto& [name, width] : fields) AddField(table, name, 200)->m_nWidth = width;
  AddTransformedField(table, u"Name Transformed");
  CStringArray lines;
  AppendSchemaIniScript(u"", &table, lines, u"f", u"n");
  const auto written = SectionLines(lines);
  const std::vector<CString> columns(written.end() - 3, written.end());
  EXPECT_EQ(columns, (std::vector<CString>{u"\"Col1=\"\"Code\"\" Text Width 4\"",
                                           u"\"Col2=\"\"Name\"\" Text Width 12\"",
                                           u"\"Col3=\"\"Amount\"\" Text Width 32767\""}));
  table.m_arrFields[2]->m_nWidth = 9;
  CStringArray given;
  AppendSchemaIniScript(u"", &table, given, u"f", u"n");
  EXPECT_EQ(SectionLines(given).back(), CString(u"\"Col3=\"\"Amount\"\" Text Width 9\""));
}

// A line break in a name would start a line of its own in schema.ini: refused, with a message.
TEST(ModelSchemaIniTest, NamesWithLineBreaksAreRefused) {
  for (const char16_t* name : {u"Unit\r\nPrice", u"Unit\nPrice", u"Unit\rPrice"}) {
    SCOPED_TRACE(CString(name).ToUtf8());
    CTable table;
    table.m_strDisplayName = u"sales.csv";
    AddField(table, u"Region", 200);
    AddField(table, name, 5);
    CStringArray lines;
    TakeMessages();
    EXPECT_THROW(AppendSchemaIniScript(u"", &table, lines, u"f", u"n"), CUserException);
    const auto messages = TakeMessages();
    ASSERT_EQ(messages.size(), 1u);
    // Shown as one line of a log can hold it.
    const CString expected = u"The field \"" + pelmaris::core::LogValue(name) + u"\" of the table \"sales.csv\"";
    EXPECT_EQ(messages[0].Left(expected.GetLength()), expected);
  }
}

}  // namespace
