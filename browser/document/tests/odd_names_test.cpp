// Names that quoting must survive: brackets, quotes, markup, percent signs, accents and line
// breaks in dimension, measure and member names.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "browser/document/QueryWorker.h"
#include "browser/document/tests/browser_test_support.h"
#include "platform/core/percent_encoding.h"
#include "platform/olap/text_table_source.h"

namespace {

using browser_test::BrowserTest;

const std::vector<std::u16string> kMembers = {u"A<b>&\"c\"", u"x]]y", u"#%\u00e9", u"two\r\nlines"};

class OddNamesTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    std::vector<std::vector<std::u16string>> rows;
    for (const auto& member : kMembers) rows.push_back({member, u"USA", u"3"});
    browser_test::VectorSource source({u"name", u"country", u"net"}, rows);
    pelmaris::olap::testing::BuildAndOpen(
        folder_,
        u"CREATE CUBE [Odd]]Cube] ( DIMENSION [Pro]]duct],LEVEL [All Pro]]duct] TYPE ALL ,LEVEL [Name] "
        u",DIMENSION [Store],LEVEL [All Stores] TYPE ALL ,LEVEL [Country] "
        u",MEASURE [Net \"sales\"] FUNCTION SUM TYPE DBTYPE_R8)",
        u"INSERT INTO [Odd]]Cube]([Pro]]duct].[Name],[Store].[Country],Measures.[Net \"sales\"]) "
        u"SELECT name,country,net FROM [t]",
        source, "odd.cub");
    doc_ = OpenDocument(CString((folder_ / "odd.cub").string()));
  }
  void ExpectRuns(const CString& mdx) {
    const CellsetQueryResult result = RunCellsetQuery(*doc_, mdx);
    EXPECT_TRUE(result.Succeeded()) << mdx.ToUtf8() << "\n" << result.error.ToUtf8();
  }

  browser_test::TempFolder folder_;
  std::unique_ptr<CPelmarisReaderDoc> doc_;
};

TEST_F(OddNamesTest, EveryTextRunsAndNamesComeBackUnchanged) {
  ASSERT_EQ(doc_->m_strCubeName, CString(u"Odd]Cube"));
  const CDimension* product = doc_->m_Dimensions.FindByName(u"Pro]duct");
  ASSERT_NE(product, nullptr);
  const CString top = product->GetUniqueName();
  EXPECT_EQ(top, CString(u"[Pro]]duct].[All Pro]]duct]"));
  EXPECT_EQ(doc_->GetRowsAxis(), top);
  EXPECT_EQ(doc_->GetRowsDimension(), product);

  CStringArray members;
  for (const auto& name : kMembers) {
    CString escaped(name);
    escaped.Replace(u"]", u"]]");
    members.Add(top + u".[" + escaped + u"]");
  }
  CStringArray captions;
  doc_->QueryMemberCaptions(members, captions);
  EXPECT_EQ(std::vector<CString>(captions.begin(), captions.end()),
            std::vector<CString>(kMembers.begin(), kMembers.end()));
  for (const CString& member : members) {
    // The link handlers decode with the core's decoder.
    EXPECT_EQ(pelmaris::core::PercentDecode(CPelmarisReaderDoc::EncodeLinkValue(member)), member);
    EXPECT_EQ(doc_->FindDimensionOfMember(member), product);
  }

  const CDimension* store = doc_->m_Dimensions.FindByName(u"Store");
  doc_->SetFilter(members[1], false, false);
  doc_->SetFilter(u"[Store].[All Stores].[USA]", false, false);
  ExpectRuns(doc_->BuildSingleCellQuery());
  ExpectRuns(doc_->BuildOneAxisQuery(product, top, true));
  ExpectRuns(doc_->BuildOneAxisQuery(nullptr, u"##measures##", true));
  ExpectRuns(doc_->BuildTwoAxisQuery(product, top, store, store->GetUniqueName(), true));
  for (const char16_t* function : {u"", u"TopCount"}) {
    doc_->SetTopFunction(function, u"2");
    doc_->SetSortOrder(-1);
    ExpectRuns(doc_->BuildOneAxisQuery(product, top, true));
    ExpectRuns(doc_->BuildTwoAxisQuery(product, top, store, store->GetUniqueName(), true));
    ExpectRuns(doc_->BuildTwoAxisQuery(product, top, nullptr, u"##measures##", false));
  }
  EXPECT_NO_THROW(doc_->LoadLeafFlags(members[3]));
}

// A UTF-16 text source may hold half a surrogate pair: the member keeps it, its link (as the
// table and the field list make them) carries it, and the decoded link value drills into the
// member and filters on it, without a message.
TEST_F(BrowserTest, AMemberHoldingHalfASurrogatePairIsDrilledAndFilteredThroughItsLink) {
  browser_test::TempFolder folder;
  const std::u16string lone = std::u16string(u"Lone") + char16_t{0xD800} + u"x";
  {
    pelmaris::olap::testing::Utf16Writer rows(folder / "rows.txt");
    rows.Write(u"name;part;net\r\n" + lone + u";a;2\r\n" + lone + u";b;5\r\nWhole;c;3\r\n");
    std::ofstream(folder / "schema.ini", std::ios::binary)
        << "[rows.txt]\r\nFormat=Delimited(;)\r\nColNameHeader=True\r\nCharacterSet=UNICODE\r\n"
           "Col1=\"name\" Text\r\nCol2=\"part\" Text\r\nCol3=\"net\" Double\r\n";
  }
  auto source = pelmaris::olap::OpenTextSource(
      u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + (folder / "").u16string() + u";Extended Properties=text", u"rows.txt");
  pelmaris::olap::testing::BuildAndOpen(
      folder,
      u"CREATE CUBE [c] ( DIMENSION [Popis],LEVEL [All Popis] TYPE ALL ,LEVEL [Name] ,LEVEL [Part] "
      u",MEASURE [Net] FUNCTION SUM TYPE DBTYPE_R8)",
      u"INSERT INTO [c]([Popis].[Name],[Popis].[Part],Measures.[Net]) SELECT name,part,net FROM [t]", *source, "lone.cub");
  auto doc = OpenDocument(CString((folder / "lone.cub").string()));
  const CDimension* popis = doc->m_Dimensions.FindByName(u"Popis");
  ASSERT_NE(popis, nullptr);
  // The names and figures of the first axis, as the table shows them.
  auto axis_of = [&doc](const CString& mdx) {
    std::vector<std::pair<CString, double>> cells;
    const CellsetQueryResult result = RunCellsetQuery(*doc, mdx, [&cells](const pelmaris::olap::mdx::Cellset& cellset) {
      const auto& positions = cellset.Axes()[0].positions;
      for (std::size_t i = 0; i < positions.size(); ++i) {
        cells.emplace_back(positions[i].members[0].unique_name, cellset.Item(static_cast<int>(i))->value.GetR8());
      }
    });
    EXPECT_TRUE(result.Succeeded()) << result.error.ToUtf8();
    return cells;
  };
  const CString member(u"[Popis].[All Popis].[" + lone + u"]");
  const auto top = axis_of(doc->BuildOneAxisQuery(popis, popis->GetUniqueName(), false));
  ASSERT_FALSE(top.empty());
  EXPECT_EQ(top.front().first, member) << "the member keeps the text as read";

  const std::u16string encoded = u"%5bPopis%5d.%5bAll%20Popis%5d.%5bLone%ed%a0%80x%5d";
  EXPECT_EQ(CPelmarisReaderDoc::EncodeLinkValue(member), CString(encoded));
  std::u16string link = u"#rows=";
  EXPECT_TRUE(CPelmarisReaderDoc::AppendEncodedLinkValue(link, member));
  EXPECT_EQ(link, u"#rows=" + encoded);
  // The link handlers decode with the core's decoder.
  const CString clicked = pelmaris::core::PercentDecode(CString(encoded));
  ASSERT_EQ(clicked, member);

  doc->SetRowsAxis(clicked, true);
  const auto drilled = axis_of(doc->BuildOneAxisQuery(popis, clicked, false));
  ASSERT_EQ(drilled.size(), 2u);
  EXPECT_EQ(drilled[0], std::make_pair(CString(member + u".[a]"), 2.0));
  EXPECT_EQ(drilled[1], std::make_pair(CString(member + u".[b]"), 5.0));
  CStringArray members;
  members.Add(clicked);
  CStringArray captions;
  doc->QueryMemberCaptions(members, captions);
  ASSERT_EQ(captions.GetSize(), 1);
  EXPECT_EQ(captions[0], CString(lone));

  doc->SetRowsAxis(kAxisEmpty, true);
  doc->SetFilter(clicked, false, false);
  CellsetQueryResult cell = RunCellsetQuery(*doc, doc->BuildSingleCellQuery(), [](const pelmaris::olap::mdx::Cellset& cellset) {
    EXPECT_EQ(cellset.Item(0)->value.GetR8(), 7.0);
  });
  EXPECT_TRUE(cell.Succeeded()) << cell.error.ToUtf8();
  EXPECT_TRUE(MessageTexts().empty()) << MessageTexts().front().ToUtf8();
}

}  // namespace
