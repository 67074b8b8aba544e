// The query texts of the views, byte for byte, on a small cube "Sales".
#include <gtest/gtest.h>

#include "browser/document/QueryWorker.h"
#include "browser/document/tests/browser_test_support.h"

namespace {

using browser_test::BrowserTest;

// Tests compare the document's query texts with full literals, including line breaks and spaces,
// and run many of them on the engine. State set on doc_ carries over within a test, so later
// expectations depend on the filters, sort order and top function set before them.
class MdxTextTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    doc_ = OpenDocument(browser_test::BuildSalesCube(folder_));
    // The expected texts spell out both measures, so a change to the sample cube should fail here
    // first.
    ASSERT_EQ(doc_->m_MeasureNames.GetSize(), 2);
    ASSERT_EQ(doc_->m_Dimensions.GetSize(), 3);
  }
  CDimension* Dim(const char16_t* name) { return doc_->m_Dimensions.FindByName(name); }
  // Every text the builders make must run on the engine.
  void ExpectRuns(const CString& mdx) {
    // A text can match its literal and still be refused by the engine, so the two checks
    // complement each other.
    const CellsetQueryResult result = RunCellsetQuery(*doc_, mdx);
    EXPECT_TRUE(result.Succeeded()) << mdx.ToUtf8() << "\n" << result.error.ToUtf8();
  }

  browser_test::TempFolder folder_;
  std::unique_ptr<CPelmarisReaderDoc> doc_;
};

TEST_F(MdxTextTest, GoldenTexts) {
  doc_->SetFilter(u"[Store].[All Stores].[USA]", false, false);
  // Rows are passed first and columns second, but columns are written first, as axis 0. Product
  // therefore ends up ON 0 and Time ON 1.
  const CString two_axes =
      doc_->BuildTwoAxisQuery(Dim(u"Time"), u"[Time].[All Time]", Dim(u"Product"), u"[Product].[All Products]", true);
  EXPECT_EQ(two_axes,
            CString(u"SELECT\r\nNON EMPTY {[Product].[All Products].Children,[Product].[All Products]} ON 0,\r\n"
                    u"NON EMPTY {[Time].[All Time].Children,[Time].[All Time]} ON 1\r\nFROM [Sales]\r\nWHERE\r\n"
                    u"([Measures].[Sales], [Store].[All Stores].[USA])"));
  ExpectRuns(two_axes);
  // Takes away the only filter, so the slicer of the next text holds just the measure.
  doc_->RemoveFilter(0);
  const CString one_axis = doc_->BuildOneAxisQuery(Dim(u"Time"), u"[Time].[All Time]", true);
  // This text has a space before FROM, which the two-axis text has not.
  EXPECT_EQ(one_axis, CString(u"SELECT\r\nNON EMPTY {[Time].[All Time].Children,[Time].[All Time]} ON 0\r\n FROM "
                              u"[Sales]\r\nWHERE\r\n([Measures].[Sales])"));
  ExpectRuns(one_axis);
  const CString measures = doc_->BuildOneAxisQuery(nullptr, u"##measures##", true);
  // With the measures on the axis there is no slicer measure, and without filters the WHERE clause
  // disappears altogether.
  EXPECT_EQ(measures, CString(u"SELECT\r\n{[Measures].[Sales],[Measures].[Cost]} ON 0\r\nFROM [Sales]"));
  ExpectRuns(measures);
}

TEST_F(MdxTextTest, NamedSetClauses) {
  doc_->SetTopFunction(u"TopCount", u"10");
  // The set ranks the children only. A calculated member aggregates that set, so the total shown
  // matches the rows kept and not the whole parent.
  EXPECT_EQ(doc_->BuildNamedSetClause(Dim(u"Time"), u"[Time].[All Time]", nullptr, u"##empty##"),
            CString(u"WITH\r\nSET [__MY07AZE458SET__] AS 'TopCount([Time].[All Time].Children,10,([Measures].[Sales]))'"
                    u"\r\nMEMBER [Time].[__TOTSD323SF243AL__] as 'Aggregate([__MY07AZE458SET__])'"));
  doc_->SetTopFunction(u"", u"");
  // A negative order writes DESC, a positive one ASC, and 0 no clause at all. Sorting keeps all
  // children, so no aggregate member is needed and the parent itself can serve as the total.
  doc_->SetSortOrder(-1);
  EXPECT_EQ(doc_->BuildNamedSetClause(Dim(u"Time"), u"[Time].[All Time]", nullptr, u"##empty##"),
            CString(u"WITH\r\nSET [__MY07AZE458SET__] AS '\r\nOrder( {[Time].[All Time].Children},([Measures].[Sales]),"
                    u"DESC)'"));
  doc_->SetSortOrder(0);
  EXPECT_EQ(doc_->BuildNamedSetClause(Dim(u"Time"), u"[Time].[All Time]", nullptr, u"##empty##"), CString());
}

TEST_F(MdxTextTest, EdgeCasesOfTheBuilders) {
  // Nothing on rows or columns: the one cell under every filter.
  doc_->SetFilter(u"[Store].[All Stores].[USA]", false, false);
  EXPECT_EQ(doc_->BuildSingleCellQuery(),
            CString(u"SELECT FROM [Sales]\r\nWHERE\r\n([Measures].[Sales], [Store].[All Stores].[USA])"));
  ExpectRuns(doc_->BuildSingleCellQuery());

  // A filter on the axis dimension is left out of the slicer.
  doc_->SetFilter(u"[Time].[All Time].[1997]", false, false);
  EXPECT_EQ(doc_->BuildOneAxisQuery(Dim(u"Time"), u"[Time].[All Time]", false),
            CString(u"SELECT\r\nNON EMPTY {[Time].[All Time].Children} ON 0\r\n FROM [Sales]\r\nWHERE\r\n"
                    u"([Measures].[Sales], [Store].[All Stores].[USA])"));
  // The same holds when the filtered dimension is on columns.
  EXPECT_EQ(
      doc_->BuildTwoAxisQuery(Dim(u"Product"), u"[Product].[All Products]", Dim(u"Time"), u"[Time].[All Time]", false),
      CString(u"SELECT\r\nNON EMPTY {[Time].[All Time].Children} ON 0,\r\nNON EMPTY {[Product].[All Products]."
              u"Children} ON 1\r\nFROM [Sales]\r\nWHERE\r\n([Measures].[Sales], [Store].[All Stores].[USA])"));

  // Measures on columns with a top function: no set, no measure in the slicer.
  doc_->SetTopFunction(u"TopCount", u"2");
  // With measures on columns there is no single measure to rank by, so the top function set above
  // leaves no trace in the text.
  const CString measures_top =
      doc_->BuildTwoAxisQuery(Dim(u"Product"), u"[Product].[All Products]", nullptr, u"##measures##", true);
  EXPECT_EQ(measures_top, CString(u"SELECT\r\n{[Measures].[Sales],[Measures].[Cost]} ON 0,\r\nNON EMPTY {[Product]."
                                  u"[All Products].Children,[Product].[All Products]} ON 1\r\nFROM [Sales]\r\nWHERE\r\n"
                                  u"([Store].[All Stores].[USA], [Time].[All Time].[1997])"));
  ExpectRuns(measures_top);
}

TEST_F(MdxTextTest, SortAndTopSets) {
  doc_->SetSortOrder(1);
  const CString sorted = doc_->BuildOneAxisQuery(Dim(u"Store"), u"[Store].[All Stores]", true);
  // Only the children are inside Order, so the total stays last whatever its value.
  EXPECT_EQ(sorted,
            CString(u"WITH\r\nSET [__MY07AZE458SET__] AS '\r\nOrder( {[Store].[All Stores].Children},"
                    u"([Measures].[Sales]),ASC)'\r\nSELECT\r\nNON EMPTY {[__MY07AZE458SET__],[Store].[All Stores]}"
                    u" ON 0\r\n FROM [Sales]\r\nWHERE\r\n([Measures].[Sales])"));
  ExpectRuns(sorted);
  doc_->SetTopFunction(u"BottomPercent", u"20");
  const CString top =
      doc_->BuildTwoAxisQuery(Dim(u"Store"), u"[Store].[All Stores]", Dim(u"Time"), u"[Time].[All Time]", true);
  // The sort order is still 1, but the top function takes its place in the set. Rows are ranked by
  // the measure at [Time].[All Time], the member whose children are on columns, so one ranking
  // holds across the columns.
  EXPECT_EQ(top, CString(u"WITH\r\nSET [__MY07AZE458SET__] AS 'BottomPercent([Store].[All Stores].Children,20,"
                         u"([Measures].[Sales],[Time].[All Time]))'\r\nMEMBER [Store].[__TOTSD323SF243AL__] as "
                         u"'Aggregate([__MY07AZE458SET__])'\r\nSELECT\r\nNON EMPTY {[Time].[All Time].Children,"
                         u"[Time].[All Time]} ON 0,\r\n{[__MY07AZE458SET__],[__TOTSD323SF243AL__]} ON 1\r\nFROM [Sales]"
                         u"\r\nWHERE\r\n([Measures].[Sales])"));
  ExpectRuns(top);
}

// Favorites files are outside input: nothing they hold may change what a query does.
TEST_F(MdxTextTest, StateFromAFileCannotInjectQueryText) {
  struct Case {
    const char16_t* function;
    const char16_t* argument;
    bool writes_top;
  };
  // Function names must match exactly, including case, and the argument must be a plain number
  // such as 3 or 12.5. An unknown name, a sign, a bracket or an empty argument means that no set
  // is written.
  const Case cases[] = {{u"TopCount", u"3", true},   {u"TopSum", u"12.5", true}, {u"Filter", u"3", false},
                        {u"TopCount", u"1)", false}, {u"TopCount", u"", false},  {u"TopCount", u"-1", false},
                        {u"topcount", u"3", false}};
  for (const Case& each : cases) {
    SCOPED_TRACE(CString(each.function).ToUtf8() + " " + CString(each.argument).ToUtf8());
    doc_->SetTopFunction(each.function, each.argument);
    const CString text = doc_->BuildOneAxisQuery(Dim(u"Store"), u"[Store].[All Stores]", true);
    // WITH can only open the text, so finding it at position 0 tells whether the set was written.
    EXPECT_EQ(text.Find(u"WITH") == 0, each.writes_top);
    EXPECT_EQ(text.Find(u")),") >= 0 || text.Find(u"1)") >= 0, false);
    // Refused values must still leave a query that runs.
    ExpectRuns(text);
  }
  // A measure index from a cube with more measures falls back to the first measure.
  doc_->SetTopFunction(u"", u"");
  // The cube has two measures, so the valid indexes are 0 and 1.
  doc_->SetMeasureIndex(7, false);
  EXPECT_EQ(doc_->BuildSingleCellQuery(), CString(u"SELECT FROM [Sales]\r\nWHERE\r\n([Measures].[Sales])"));
  // A top function on an axis whose dimension is unknown writes no set.
  doc_->SetTopFunction(u"TopCount", u"3");
  EXPECT_EQ(doc_->BuildOneAxisQuery(nullptr, u"[Store].[All Stores]", false).Find(u"WITH"), -1);
}

}  // namespace
