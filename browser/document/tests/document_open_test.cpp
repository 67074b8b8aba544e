// Opening cube files: metadata, the first layout, favorites at open, leaf flags, captions, and
// files that are not cubes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "browser/document/CubeFavorites.h"
#include "browser/document/tests/browser_test_support.h"

namespace {

using browser_test::BrowserTest;
using browser_test::PathOf;
namespace fs = std::filesystem;

// Builds the cube but leaves opening it to the tests, so that favorites can be written beside it
// first.
class DocumentOpenTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    cube_ = browser_test::BuildSalesCube(folder_);
  }
  // Writes one state per pair into the cube's path plus .fv. The name doubles as the Time member
  // on columns, so the columns axis tells which state was applied: a state named 1998 gives
  // [Time].[All Time].[1998]. A failed save ends just this helper, not the calling test, because
  // ASSERT_TRUE returns from the function it stands in.
  void WriteFavorites(const CString& cube, const std::vector<std::pair<CString, bool>>& states,
                      const CString& rows = u"[Store].[All Stores]") {
    CCubeFavorites favorites;
    for (const auto& [name, is_default] : states) {
      auto state = std::make_unique<CCubeState>();
      state->m_strName = name;
      state->m_bDefault = is_default ? 1 : 0;
      state->m_strRows = rows;
      state->m_strColumns = u"[Time].[All Time].[" + name + u"]";
      state->m_nViewType = 3;
      favorites.m_States.Add(std::move(state));
    }
    favorites.m_Properties.SetAt(u"k", u"v");
    ASSERT_TRUE(favorites.Save(cube + u".fv"));
  }

  browser_test::TempFolder folder_;
  CString cube_;
};

TEST_F(DocumentOpenTest, MetadataAndFirstLayout) {
  auto doc = std::make_unique<CPelmarisReaderDoc>(services_);
  // Set before opening, because the open is expected to carry this value over instead of choosing
  // one.
  doc->SetViewType(1, false);
  ASSERT_TRUE(doc->OnOpenDocument(cube_));
  EXPECT_EQ(doc->GetPathName(), cube_);
  EXPECT_EQ(doc->m_strCubeName, CString(u"Sales"));
  EXPECT_EQ(std::vector<CString>(doc->m_MeasureNames.begin(), doc->m_MeasureNames.end()),
            (std::vector<CString>{u"Sales", u"Cost"}));
  ASSERT_EQ(doc->m_Dimensions.GetSize(), 3);
  const CDimension& time = *doc->m_Dimensions.GetAt(0);
  EXPECT_EQ(time.m_strName, CString(u"Time"));
  EXPECT_EQ(time.m_strAllMember, CString(u"All Time"));
  ASSERT_EQ(time.m_Levels.GetSize(), 3);
  EXPECT_EQ(time.GetLevel(0)->m_strName, CString(u"(All)"));
  // Compares pointers: finding a level by name must return the same object as reading it by index,
  // not a copy. The three levels have indexes 0 to 2, so index 3 gives null.
  EXPECT_EQ(time.FindLevel(u"Month"), time.GetLevel(2));
  EXPECT_EQ(time.GetLevel(3), nullptr);
  // First dimension on rows, measure 0, the view type of before.
  EXPECT_EQ(doc->GetRowsAxis(), CString(u"[Time].[All Time]"));
  EXPECT_EQ(doc->GetColumnsAxis(), CString());
  EXPECT_EQ(doc->GetViewType(), 1);
  EXPECT_EQ(doc->GetHistoryCount(), 1);
  EXPECT_EQ(doc->GetHistoryIndex(), -1);
}

// Each part is put in brackets and a closing bracket inside it is doubled, so A]B becomes [A]]B].
// The all member is appended only when the dimension has one.
TEST_F(DocumentOpenTest, DimensionUniqueNames) {
  CDimension plain(u"Time");
  EXPECT_EQ(plain.GetUniqueName(), CString(u"[Time]"));
  CDimension odd(u"A]B");
  odd.m_strAllMember = u"All A]B";
  EXPECT_EQ(odd.GetUniqueName(), CString(u"[A]]B].[All A]]B]"));
}

TEST_F(DocumentOpenTest, LargeCubesOpenWithoutALayout) {
  // The engine refuses padded files, so the size rule is checked on its own.
  EXPECT_TRUE(CPelmarisReaderDoc::IsFirstLayoutSize(52428799));
  // The limit is exclusive: 52428800 bytes is 50 * 1024 * 1024, and one byte less still gets a
  // layout.
  EXPECT_FALSE(CPelmarisReaderDoc::IsFirstLayoutSize(52428800));
  // This is 2^32 + 5. Cut to 32 bits it would become 5 and count as small, so the size must stay
  // 64 bits wide all the way.
  EXPECT_FALSE(CPelmarisReaderDoc::IsFirstLayoutSize(0x100000000ull + 5));
}

TEST_F(DocumentOpenTest, FavoritesAtOpen) {
  // The default state is deliberately the second one, so that picking it can't be confused with
  // picking the first.
  WriteFavorites(cube_, {{u"1997", false}, {u"1998", true}});
  auto doc = OpenDocument(cube_);
  EXPECT_EQ(doc->GetColumnsAxis(), CString(u"[Time].[All Time].[1998]"));
  EXPECT_EQ(doc->GetViewType(), 3);
  // The favorite is the opening entry itself. There is no automatic layout recorded before it that
  // a step back could reach.
  EXPECT_EQ(doc->GetHistoryCount(), 1);
  EXPECT_EQ(*doc->m_mapFavoriteProperties.Find(u"k"), CString(u"v"));

  // Without a default the first state in the file is applied.
  WriteFavorites(cube_, {{u"1997", false}, {u"1998", false}});
  doc = OpenDocument(cube_);
  EXPECT_EQ(doc->GetColumnsAxis(), CString(u"[Time].[All Time].[1997]"));
  EXPECT_EQ(doc->GetRowsAxis(), CString(u"[Store].[All Stores]"));  // no automatic layout

  // Upper-case ".CUB" has no favorites.
  const fs::path upper = folder_ / "SALES.CUB";
  fs::copy_file(PathOf(cube_), upper);
  // This favorite would put Store on rows. Finding Time there instead shows that the automatic
  // layout was used and the favorites file beside the cube was ignored.
  WriteFavorites(CString(upper.string()), {{u"1997", true}});
  doc = OpenDocument(CString(upper.string()));
  EXPECT_EQ(doc->GetRowsAxis(), CString(u"[Time].[All Time]"));
  EXPECT_EQ(doc->GetFavoritesPath(), CString());
}

TEST_F(DocumentOpenTest, UnsafeFavoritesBecomeNothing) {
  // Three kinds of rows value that can't be used: text running on after the member name, a
  // dimension this cube doesn't have, and a name without brackets. Each must become ##empty##, not
  // fall back to the automatic layout.
  for (const char16_t* rows : {u"[Store]} ON 0 FROM [x]", u"[Warehouse].[All Warehouses]", u"Store"}) {
    SCOPED_TRACE(CString(rows).ToUtf8());
    WriteFavorites(cube_, {{u"1997", true}}, rows);
    // WriteFavorites sets no filters, so the file is loaded, extended and saved again. The filters
    // are judged one by one: the unknown dimension and the one with trailing text are dropped,
    // while [Store].[All Stores].[USA] remains.
    CCubeFavorites favorites;
    favorites.Load(cube_ + u".fv");
    favorites.m_States.GetAt(0)->m_Filters.Add(std::make_unique<CFilter>(u"[Nowhere].[x]", false, false));
    favorites.m_States.GetAt(0)->m_Filters.Add(std::make_unique<CFilter>(u"[Store].[USA]) ON 0", false, false));
    favorites.m_States.GetAt(0)->m_Filters.Add(std::make_unique<CFilter>(u"[Store].[All Stores].[USA]", false, false));
    ASSERT_TRUE(favorites.Save(cube_ + u".fv"));
    auto doc = OpenDocument(cube_);
    EXPECT_EQ(doc->GetRowsAxis(), CString(u"##empty##"));
    ASSERT_EQ(doc->GetFilterCount(), 1);
    EXPECT_EQ(doc->GetFilterMember(0), CString(u"[Store].[All Stores].[USA]"));
  }
}

TEST_F(DocumentOpenTest, LeafFlagsAreAskedOncePerMember) {
  auto doc = OpenDocument(cube_);
  // The placeholders name no member, so they are skipped in any letter case and leave no trace in
  // the map of queried members.
  doc->LoadLeafFlags(u"##EMPTY##");
  doc->LoadLeafFlags(u"##measures##");
  EXPECT_TRUE(doc->m_mapLeafQueried.IsEmpty());
  // Asking about a member records flags for its children: after the query for USA, Seattle is
  // known to be a leaf.
  doc->LoadLeafFlags(u"[Store].[All Stores].[USA]");
  EXPECT_TRUE(doc->IsMeasureName(u"[Store].[All Stores].[USA].[Seattle]"));
  // False has two meanings here, unknown and known not to be a leaf. The caller can't tell them
  // apart from this result; m_mapLeafQueried shows which parents have been asked about.
  EXPECT_FALSE(doc->IsMeasureName(u"[Store].[All Stores].[Canada]"));  // never asked
  doc->LoadLeafFlags(u"[Store].[All Stores]");
  EXPECT_FALSE(doc->IsMeasureName(u"[Store].[All Stores].[Canada]"));  // asked: not a leaf
  // Measures are recognised without a query and regardless of case, which is why the count of
  // queried members below is 2 and not 3.
  EXPECT_TRUE(doc->IsMeasureName(u"[MEASURES].[Sales]"));
  EXPECT_EQ(doc->m_mapLeafQueried.GetCount(), 2);
  // Asked once: a flag changed by hand stays as it is.
  doc->m_mapLeafFlags.SetAt(u"[Store].[All Stores].[Canada]", reinterpret_cast<void*>(1));
  // A second query for the same member would overwrite the flag just set by hand, so its survival
  // proves that nothing was asked.
  doc->LoadLeafFlags(u"[Store].[All Stores]");
  EXPECT_TRUE(doc->IsMeasureName(u"[Store].[All Stores].[Canada]"));
  // A new open forgets both maps.
  ASSERT_TRUE(doc->OnOpenDocument(cube_));
  EXPECT_TRUE(doc->m_mapLeafQueried.IsEmpty());
  EXPECT_TRUE(doc->m_mapLeafFlags.IsEmpty());

  CStringArray members;
  members.Add(u"[Store].[All Stores].[USA]");
  members.Add(u"[Store].[All Stores].[Canada]");
  CStringArray captions;
  // Captions come back in the order of the members passed in, so the two arrays can be read side
  // by side.
  doc->QueryMemberCaptions(members, captions);
  EXPECT_EQ(std::vector<CString>(captions.begin(), captions.end()), (std::vector<CString>{u"USA", u"Canada"}));
}

TEST_F(DocumentOpenTest, FilesThatAreNotCubes) {
  const fs::path truncated = folder_ / "truncated.cub";
  browser_test::WriteBytes(truncated, browser_test::ReadBytes(PathOf(cube_)).substr(0, 40));
  const fs::path random = folder_ / "random.cub";
  std::string noise(4096, '\0');
  // Looks random but is the same on each run: bytes 0, 1 and 2 are 0, 138 and 25. A failure can
  // therefore be repeated.
  for (std::size_t index = 0; index < noise.size(); ++index) noise[index] = static_cast<char>(index * 7919 % 251);
  browser_test::WriteBytes(random, noise);
  const fs::path empty = folder_ / "empty.cub";
  browser_test::WriteBytes(empty, "");
  const fs::path folder = folder_ / "folder.cub";
  fs::create_directory(folder);
  const fs::path locked = folder_ / "locked.cub";
  fs::copy_file(PathOf(cube_), locked);
  ::chmod(locked.c_str(), 0);
  // Root may read a file whatever its permission bits say, so the locked case can't fail for root
  // and is skipped.
  const bool root_reads_anyway = ::geteuid() == 0;
  for (const fs::path& path : {truncated, random, empty, folder, locked}) {
    if (path == locked && root_reads_anyway) continue;
    SCOPED_TRACE(path.string());
    CPelmarisReaderDoc doc(services_);
    // A good cube is opened first so that the failed open has something to preserve. The messages
    // are cleared afterwards so that the count of one covers the failure alone.
    ASSERT_TRUE(doc.OnOpenDocument(cube_));
    ui().ClearMessages();
    EXPECT_FALSE(doc.OnOpenDocument(CString(path.string())));
    ASSERT_EQ(MessageTexts().size(), 1u);
    EXPECT_EQ(MessageTexts()[0].Find(CString(path.string()) + u" could not be opened:\r\n"), 0);
    // The fixed text after the path has 23 characters, line break included. Demanding more than 24
    // means that at least two characters of actual reason must follow.
    EXPECT_GT(MessageTexts()[0].GetLength(), CString(path.string()).GetLength() + 24);
    // The cube that was open stays, pivot and history included.
    EXPECT_EQ(doc.m_Dimensions.GetSize(), 3);
    EXPECT_FALSE(doc.m_MeasureNames.IsEmpty());
    EXPECT_EQ(doc.GetPathName(), cube_);
    EXPECT_EQ(doc.m_History.GetSize(), 1);
  }
  // A missing file keeps the cube that was open.
  CPelmarisReaderDoc doc(services_);
  ASSERT_TRUE(doc.OnOpenDocument(cube_));
  const CString rows = doc.GetRowsAxis();
  // Guards the last comparison: if rows were empty from the start, keeping them unchanged would
  // prove little.
  ASSERT_FALSE(rows.IsEmpty());
  ui().ClearMessages();
  EXPECT_FALSE(doc.OnOpenDocument(CString((folder_ / "missing.cub").string())));
  EXPECT_EQ(MessageTexts(), (std::vector<CString>{CString((folder_ / "missing.cub").string()) + u" was not found."}));
  EXPECT_EQ(doc.m_Dimensions.GetSize(), 3);
  EXPECT_EQ(doc.GetPathName(), cube_);
  EXPECT_EQ(doc.GetRowsAxis(), rows);
}

}  // namespace
