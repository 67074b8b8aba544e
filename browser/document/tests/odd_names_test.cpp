// Names that quoting must survive: brackets, quotes, markup, percent signs, accents and line
// breaks in dimension, measure and member names.
#include <gtest/gtest.h>

#include "browser/document/QueryWorker.h"
#include "browser/document/tests/browser_test_support.h"
#include "platform/core/percent_encoding.h"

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

}  // namespace
