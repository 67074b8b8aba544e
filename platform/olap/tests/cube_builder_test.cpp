/*
 * Builds small cubes from rows held in memory and checks the member trees, measures, facts and
 * aggregates that come out, as well as the errors for definitions that do not fit their rows. All
 * tests but the last hand a CREATE CUBE text, an INSERT INTO text and a VectorSource to
 * BuildAndOpen and then query the opened cube; the last calls BuildCubeContent directly and looks
 * at the message. The ShopCube tests share one definition and seven rows, built afresh for each
 * test. Their expected numbers are worked out by hand from those rows, so a changed row means
 * recomputing them across several tests.
 */
#include "platform/olap/cube_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <thread>

#include "platform/olap/olap_text.h"
#include "platform/olap/tests/olap_test_support.h"

namespace pelmaris::olap {
namespace {

using testing::BuildAndOpen;
using testing::MemberNames;
using testing::TempFolder;
using testing::VectorSource;
using Names = std::vector<std::u16string>;

// The adjacent literals join into one statement, so each piece has to bring its own comma.
// Requests address parts by their order here: Store is dimension 0 and Time is 1, and the measures
// run from Units at 0 to Least Units at 4.
constexpr std::u16string_view kShopCube =
    u"CREATE CUBE [Shop] ( DIMENSION [Store],LEVEL [All Store] TYPE ALL ,LEVEL [Country]  OPTIONS(SORTBYNAME)"
    u",LEVEL [State]  HIDE_MEMBER_IF BLANK_NAME,LEVEL [City]  OPTIONS(SORTBYNAME),PROPERTY [Manager] TYPE Regular "
    u",DIMENSION [Time] TYPE TIME,LEVEL [All Time] TYPE ALL ,LEVEL [Year] TYPE YEAR OPTIONS(SORTBYKEY)"
    u",LEVEL [Quarter] TYPE QUARTER OPTIONS(SORTBYNAME),LEVEL [Month] TYPE MONTH OPTIONS(SORTBYKEY)"
    u",MEASURE [Units] FUNCTION SUM FORMAT '#,##0' TYPE DBTYPE_R8,MEASURE [Sales] FUNCTION SUM FORMAT '#,##0.00' "
    u"TYPE DBTYPE_R8,MEASURE [Rows] FUNCTION COUNT FORMAT '0' TYPE DBTYPE_I4,MEASURE [Top Sale] FUNCTION MAX FORMAT "
    u"'#,##0.00' TYPE DBTYPE_R8 HIDDEN,MEASURE [Least Units] FUNCTION MIN FORMAT '0' TYPE DBTYPE_R8"
    u",COMMAND (CREATE MEMBER [Shop].Measures.[Price] AS '[Measures].[Sales] / [Measures].[Units]', "
    u"FORMAT_STRING = '#,##0.00')); ";
// Targets and SELECT columns pair up by position, 15 of each, so adding one means adding to both
// lists at the same place. SKIPONECOLUMN uses up the junk column. One source column may feed
// several measures: the sales column fills Sales, Rows and Top Sale, and the units column fills
// Units and Least Units.
constexpr std::u16string_view kShopInsert =
    u"INSERT INTO [Shop]([Store].[Country],[Store].[State],[Store].[City],[Store].[City].[Manager],"
    u"[Store].[City].[parent],SKIPONECOLUMN,[Time].[Year],[Time].[Quarter],[Time].[Month].NAME,[Time].[Month].[key],"
    u"Measures.[Units],Measures.[Sales],Measures.[Rows],Measures.[Top Sale],Measures.[Least Units]) "
    u"SELECT Cube.[C0_0_Country_name],Cube.[C0_1_State_name],Cube.[C0_2_City_name],Cube.[C0_2_0_Manager],"
    u"Cube.[C0_2_1_parent],Cube.[junk],Cube.[C1_0_Year_name],Cube.[C1_1_Quarter_name],Cube.[C1_2_Month_name],"
    u"Cube.[C1_2_0_key],Cube.[C0_Units],Cube.[C1_Sales],Cube.[C1_Sales],Cube.[C1_Sales],Cube.[C0_Units] "
    u"FROM [cube.txt] as Cube";

// The rows are chosen for their edge cases. The first and fourth share city and month and so fold
// into one fact, and the Mexico row has neither a state nor a sales figure. USA comes first and
// San Francisco precedes Los Angeles, so an order by name cannot arise from the row order alone.
VectorSource ShopRows() {
  // Source column order differs from the SELECT order on purpose.
  return VectorSource(
      {u"C0_Units", u"C1_Sales", u"C0_0_Country_name", u"C0_1_State_name", u"C0_2_City_name", u"C0_2_0_Manager",
       u"C0_2_1_parent", u"junk", u"C1_0_Year_name", u"C1_1_Quarter_name", u"C1_2_Month_name", u"C1_2_0_key"},
      {
          {u"10", u"100.5", u"USA", u"CA", u"San Francisco", u"Ann", u"x", u"j", u"1997", u"Q1", u"January", u"1"},
          {u"5", u"50", u"USA", u"CA", u"Los Angeles", u"Bob", u"x", u"j", u"1997", u"Q1", u"February", u"2"},
          {u"7", u"70", u"USA", u"WA", u"Seattle", u"Cy", u"x", u"j", u"1997", u"Q2", u"April", u"4"},
          {u"3", u"30", u"USA", u"CA", u"San Francisco", u"Zed", u"x", u"j", u"1997", u"Q1", u"January", u"1"},
          {u"1", u"", u"Mexico", u"", u"Acapulco", u"Di", u"x", u"j", u"1998", u"Q1", u"January", u"1"},
          {u"2", u"20", u"Canada", u"BC", u"Vancouver", u"Ed", u"x", u"j", u"1997", u"Q4", u"December", u"12"},
          {u"4", u"4", u"USA", u"CA", u"San Francisco", u"Ann", u"x", u"j", u"1997", u"Q1", u"March", u"3"},
      });
}

// GoogleTest makes a new fixture object for each test, so every test gets its own folder and its
// own build of the shop cube.
class ShopCube : public ::testing::Test {
 protected:
  void SetUp() override {
    VectorSource rows = ShopRows();
    cube_ = BuildAndOpen(folder_, kShopCube, kShopInsert, rows);
  }
  const Dimension& Store() const { return cube_->GetDimension(0); }
  const Dimension& Time() const { return cube_->GetDimension(1); }
  // A missing name is recorded as a failure without stopping the test, and the caller carries on
  // with kNoMember. The message shows the name that was looked up.
  MemberId Find(const Dimension& dim, std::u16string_view unique_name) const {
    MemberId id = dim.FindMemberByUniqueName(unique_name);
    EXPECT_NE(id, kNoMember) << ToUtf8(unique_name);
    return id;
  }

  // Declared before cube_ and therefore destroyed after it, so the cube handle is gone before the
  // folder object is.
  TempFolder folder_;
  std::shared_ptr<const Cube> cube_;
};

TEST_F(ShopCube, MembersFollowLevelSortOrdersAndSkipBlankHiddenLevels) {
  EXPECT_EQ(cube_->Name(), u"Shop");
  // Names come in depth-first order. Countries and cities are sorted by name; states have no sort
  // option and keep the order of their first rows, CA before WA. Mexico's blank state is left out,
  // so Acapulco follows it directly.
  EXPECT_EQ(MemberNames(Store()), (Names{u"All Store", u"Canada", u"BC", u"Vancouver", u"Mexico", u"Acapulco", u"USA",
                                         u"CA", u"Los Angeles", u"San Francisco", u"WA", u"Seattle"}));
  // Months sort by key, giving January, February, March for the keys 1, 2, 3; by name February
  // would come first. Q1 and January appear again under 1998 as members of their own.
  EXPECT_EQ(MemberNames(Time()), (Names{u"All Time", u"1997", u"Q1", u"January", u"February", u"March", u"Q2", u"April",
                                        u"Q4", u"December", u"1998", u"Q1", u"January"}));
  ASSERT_EQ(Store().LevelCount(), 4);
  // The definition calls this level [All Store], but the level is named (All); the written name
  // goes to its single member.
  EXPECT_EQ(Store().GetLevel(0).name, u"(All)");
  EXPECT_EQ(Store().GetLevel(0).type, LevelType::kAll);
  EXPECT_EQ(Store().GetLevel(3).unique_name, u"[Store].[City]");
  EXPECT_EQ(Time().GetLevel(3).type, LevelType::kMonth);
  EXPECT_EQ(Time().Type(), DimensionType::kTime);

  MemberId acapulco = Find(Store(), u"[Store].[All Store].[Mexico].[Acapulco]");
  // Acapulco stays on the City level, 3, although its parent is a country on level 1. A parent is
  // therefore not always exactly one level up.
  EXPECT_EQ(Store().MemberLevel(acapulco), 3);
  EXPECT_EQ(Store().MemberName(Store().Parent(acapulco)), u"Mexico");
  EXPECT_EQ(Store().FindMemberByUniqueName(u"[store].[mexico].[ACAPULCO]"), acapulco);  // All part left out, any case
  EXPECT_EQ(Store().FindMemberByUniqueName(u"[Store].[Mexico].[Nowhere]"), kNoMember);

  MemberId sf = Find(Store(), u"[Store].[USA].[CA].[San Francisco]");
  EXPECT_EQ(Store().MemberUniqueName(sf), u"[Store].[All Store].[USA].[CA].[San Francisco]");
  EXPECT_EQ(Store().PropertyValue(sf, 0), u"Ann");  // the first row of a member gives its properties
  // The INSERT also fills [City].[parent], but only the declared property becomes one of the
  // level's properties.
  EXPECT_EQ(Store().GetLevel(3).property_names, (Names{u"Manager"}));
  EXPECT_TRUE(Store().IsLeaf(sf));

  MemberId march = Find(Time(), u"[Time].[1997].[Q1].[March]");
  // The key comes from its own source column and stays text, while the member is found by its
  // name.
  EXPECT_EQ(Time().MemberKey(march), u"3");
  EXPECT_EQ(Time().MemberName(Time().Parent(march)), u"Q1");
  std::vector<std::u16string> q1_children;
  for (MemberId child : Time().Children(Time().Parent(march))) q1_children.emplace_back(Time().MemberName(child));
  EXPECT_EQ(q1_children, (Names{u"January", u"February", u"March"}));
  // Level order runs across parents.
  const Level& months = Time().GetLevel(3);
  // Six months in all: January, February, March, April and December of 1997, then January of 1998
  // at index 5. March is the third of them, so its position is 2.
  ASSERT_EQ(months.members.size(), 6u);
  EXPECT_EQ(Time().MemberName(months.members[5]), u"January");
  EXPECT_EQ(Time().LevelPosition(march), 2u);
  EXPECT_EQ(Time().TopMembers().size(), 1u);
  EXPECT_EQ(Time().ChildCount(Time().AllMember()), 2u);
}

// A level that hides blank names skips a state that is empty or only blanks, tabs or other
// characters up to U+0020: the city then hangs under the country. Any other name is a member.
TEST(CubeBuilder, AHiddenBlankNameIsAnyTextOfBlanks) {
  const struct {
    std::u16string state;
    bool hidden;
  } cases[] = {
      {u"", true}, {u" ", true}, {u"   ", true}, {u"\t \r\n", true}, {u"\x01", true},
      {u" x ", false}, {u"\u00A0", false}, {u"\u3000", false}, {u"x", false},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(ToUtf8(each.state));
    TempFolder folder;
    // The INSERT text names all of these columns, so the source has to offer each one even though
    // the state is the only value that varies.
    VectorSource rows({u"C0_Units", u"C1_Sales", u"C0_0_Country_name", u"C0_1_State_name", u"C0_2_City_name", u"C0_2_0_Manager",
                       u"C0_2_1_parent", u"junk", u"C1_0_Year_name", u"C1_1_Quarter_name", u"C1_2_Month_name", u"C1_2_0_key"},
                      {{u"1", u"1", u"Mexico", each.state, u"Acapulco", u"Di", u"x", u"j", u"1998", u"Q1", u"January", u"1"}});
    const auto cube = BuildAndOpen(folder, kShopCube, kShopInsert, rows);
    const Dimension& store = cube->GetDimension(0);
    const MemberId acapulco = store.FindMemberByUniqueName(u"[Store].[Mexico].[Acapulco]");
    // This path has no state in it, so it finds the city just when the state was skipped. With a
    // real state the city hangs one step lower and the lookup gives kNoMember.
    EXPECT_EQ(acapulco != kNoMember, each.hidden);
    // The three are the All member, Mexico and Acapulco; a state that is kept makes four.
    EXPECT_EQ(MemberNames(store).size(), each.hidden ? 3u : 4u);
  }
}

TEST_F(ShopCube, MeasuresAndCalculatedMembersAreKept) {
  const auto& measures = cube_->Measures();
  ASSERT_EQ(measures.size(), 5u);
  EXPECT_EQ(measures[2].type, MeasureType::kI4);
  EXPECT_EQ(measures[2].function, AggregateFunction::kCount);
  EXPECT_TRUE(measures[3].hidden);
  EXPECT_EQ(measures[1].format_string, u"#,##0.00");
  // The lookup ignores case, as the one for member names does.
  EXPECT_EQ(cube_->FindMeasure(u"top sale"), 3);
  ASSERT_EQ(cube_->CalculatedMembers().size(), 1u);
  // The expression is kept as text, without the quotes that enclose it in the definition.
  EXPECT_EQ(cube_->CalculatedMembers()[0].expression, u"[Measures].[Sales] / [Measures].[Units]");
  EXPECT_EQ(cube_->CalculatedMembers()[0].format_string, u"#,##0.00");
  EXPECT_EQ(cube_->FactCount(), 6u);  // two San Francisco January rows share one fact
}

TEST_F(ShopCube, AggregatesTotalsGridsAndOverlappingMembers) {
  AggregateRequest totals;
  // Measures alone, with no axes and no filters, give a single cell over all facts.
  totals.measures = {0, 1, 2, 3, 4};
  AggregateResult all = cube_->Aggregate(totals);
  ASSERT_EQ(all.CellCount(), 1u);
  // Units add up as 10 + 5 + 7 + 3 + 1 + 2 + 4 = 32. Sales give 100.5 + 50 + 70 + 30 + 20 + 4 =
  // 274.5, the blank field adding nothing.
  EXPECT_DOUBLE_EQ(all.Value(0, 0), 32);
  EXPECT_DOUBLE_EQ(all.Value(0, 1), 274.5);
  EXPECT_DOUBLE_EQ(all.Value(0, 2), 6);  // COUNT skips the empty sales field
  EXPECT_DOUBLE_EQ(all.Value(0, 3), 100.5);
  EXPECT_DOUBLE_EQ(all.Value(0, 4), 1);

  const Level& countries = Store().GetLevel(1);
  const Level& years = Time().GetLevel(1);
  AggregateRequest grid;
  // Three countries by two years give six cells with the year changing fastest, so a cell is
  // country * 2 + year: USA, country 2, in 1997 is cell 4.
  grid.axes = {{0, countries.members}, {1, years.members}};
  grid.measures = {0, 4};
  AggregateResult cells = cube_->Aggregate(grid);
  ASSERT_EQ(cells.shape, (std::vector<std::size_t>{3, 2}));
  EXPECT_DOUBLE_EQ(cells.Value(0, 0), 2);   // Canada 1997
  EXPECT_TRUE(cells.IsEmpty(1));            // Canada 1998
  EXPECT_DOUBLE_EQ(cells.Value(3, 0), 1);   // Mexico 1998
  // 10 + 5 + 7 + 3 + 4, where 10 and 3 are the two San Francisco January rows folded into one
  // fact.
  EXPECT_DOUBLE_EQ(cells.Value(4, 0), 29);  // USA 1997
  // The second argument is the place in the request's measure list, not the cube's measure number,
  // so 1 means Least Units here. The 3 comes from the second of the folded rows: the minimum is
  // taken over the rows, not over their summed units of 13.
  EXPECT_DOUBLE_EQ(cells.Value(4, 1), 3);   // least units of USA
  EXPECT_TRUE(cells.IsEmpty(5));

  // A member with its own descendants on one axis, narrowed by a filter.
  AggregateRequest overlap;
  overlap.axes = {{0, {Store().AllMember(), Find(Store(), u"[Store].[USA]"), Find(Store(), u"[Store].[USA].[CA]"),
                       Find(Store(), u"[Store].[USA].[WA]")}}};
  // Both quarters belong to 1997, and the Q1 of 1998 is a different member, so the Mexico row
  // stays out.
  overlap.filters = {{1, {Find(Time(), u"[Time].[1997].[Q1]"), Find(Time(), u"[Time].[1997].[Q4]")}}};
  overlap.measures = {0};
  AggregateResult q1 = cube_->Aggregate(overlap);
  // San Francisco and Los Angeles bring 10 + 5 + 3 + 4 = 22 in Q1, and Vancouver adds 2 in Q4. USA
  // and CA both read 22, as nested members each count the same facts in full.
  EXPECT_DOUBLE_EQ(q1.Value(0, 0), 24);
  EXPECT_DOUBLE_EQ(q1.Value(1, 0), 22);
  EXPECT_DOUBLE_EQ(q1.Value(2, 0), 22);
  // The only WA row is from April, in Q2, so the filter leaves this cell without facts.
  EXPECT_TRUE(q1.IsEmpty(3));
}

TEST_F(ShopCube, AggregateRefusesBadRequests) {
  AggregateRequest bad_dimension;
  // Each of the first three requests breaks one rule: a dimension past the two that exist, a
  // member id past the end of Store, and measure 5, one past the last.
  bad_dimension.axes = {{7, {0}}};
  EXPECT_THROW(cube_->Aggregate(bad_dimension), CubeError);
  AggregateRequest bad_member;
  bad_member.filters = {{0, {9999}}};
  EXPECT_THROW(cube_->Aggregate(bad_member), CubeError);
  AggregateRequest bad_measure;
  bad_measure.measures = {5};
  EXPECT_THROW(cube_->Aggregate(bad_measure), CubeError);

  // A grid past the cell limit fails before it allocates anything.
  AggregateRequest huge;
  // Member 0 repeated 8,192 times is enough, since an axis may list a member more than once. Two
  // such axes ask for 8,192 * 8,192 = 67,108,864 cells.
  std::vector<MemberId> many(1 << 13, 0);
  huge.axes = {{0, many}, {1, many}};
  // Caught by hand instead of with EXPECT_THROW so that the message can be checked; some other
  // CubeError must not pass for the size limit.
  try {
    cube_->Aggregate(huge);
    ADD_FAILURE() << "no error";
  } catch (const CubeError& error) {
    EXPECT_NE(std::string(error.what()).find("too large"), std::string::npos);
  }
}

TEST_F(ShopCube, ConcurrentQueriesOnAFreshCubeAgree) {
  // A second opening of the file: its name indexes and column checks have not run yet, so
  // the threads race through them.
  auto fresh = Cube::Open(folder_ / "test.cub");
  AggregateRequest request;
  request.axes = {{0, Store().GetLevel(3).members}, {1, Time().GetLevel(2).members}};
  request.measures = {0, 1, 2, 3, 4};
  // Computed through the fixture's own cube, so the fresh one is still untouched when the threads
  // start.
  const AggregateResult expected = cube_->Aggregate(request);
  std::vector<std::thread> threads;
  // The threads only count disagreements here, and the count has to be atomic because several of
  // them may add to it at once.
  std::atomic<int> mismatches{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < 20; ++round) {
        AggregateResult result = fresh->Aggregate(request);
        if (result.values != expected.values || result.fact_counts != expected.fact_counts) ++mismatches;
        // Looking up a name in the same loop as the aggregation lets both kinds of first use
        // overlap between threads.
        const Dimension& store = fresh->GetDimension(0);
        if (store.FindMemberByUniqueName(u"[Store].[USA].[CA].[Los Angeles]") == kNoMember) ++mismatches;
      }
    });
  }
  // The threads hold references to locals of this test, so they must be joined before it returns,
  // and the count is final only after the last join.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

TEST(CubeBuilder, SiblingsWithTheSameNameNeedTheOptionAndKeys) {
  struct Case {
    std::u16string options;
    Names expected;
  };
  // Without the option the second Smith, key 3, merges into the first despite its different key.
  // With it the key tells them apart, and the new member comes last because the level keeps the
  // order of first rows.
  const Case cases[] = {
      {u"", {u"All P", u"Smith", u"Jones"}},
      {u" OPTIONS(ALLOWSIBLINGSWITHSAMENAME)", {u"All P", u"Smith", u"Jones", u"Smith"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(ToUtf8(row.options));
    TempFolder folder;
    VectorSource rows({u"n", u"k", u"v"}, {{u"Smith", u"1", u"1"}, {u"Jones", u"2", u"2"}, {u"Smith", u"3", u"4"}});
    auto cube = BuildAndOpen(folder,
                             u"CREATE CUBE [c] ( DIMENSION [P]" + row.options +
                                 u",LEVEL [All P] TYPE ALL ,LEVEL [Name] ,MEASURE [v] FUNCTION SUM TYPE DBTYPE_R8)",
                             u"INSERT INTO [c]([P].[Name].NAME,[P].[Name].[Key],Measures.[v]) SELECT n,k,v FROM [t]", rows);
    EXPECT_EQ(MemberNames(cube->GetDimension(0)), row.expected);
    AggregateRequest request;
    request.axes = {{0, cube->GetDimension(0).GetLevel(1).members}};
    request.measures = {0};
    AggregateResult result = cube->Aggregate(request);
    // The expected size tells the cases apart. Three names mean the Smith rows merged, giving 1 +
    // 4 = 5; four mean the first Smith keeps just his own 1.
    EXPECT_DOUBLE_EQ(result.Value(0, 0), row.expected.size() == 3 ? 5 : 1);  // first Smith
  }
}

TEST(CubeBuilder, ParentChildDimensionGetsOneLevelPerDepth) {
  TempFolder folder;
  VectorSource rows({u"name", u"key", u"parent", u"title"},
                    {
                        {u"Sheri", u"1", u"0", u"President"},   // parent missing: a root
                        {u"Derrick", u"2", u"1", u"VP"},
                        {u"Roberta", u"5", u"2", u"Manager"},
                        {u"Michael", u"4", u"1", u"VP"},
                        {u"Self", u"9", u"9", u"Clerk"},        // own parent: a root
                        {u"Blank", u"10", u"", u"Clerk"},       // blank parent: a root
                        {u"Loop A", u"20", u"21", u"Clerk"},    // a loop is cut into a root
                        {u"Loop B", u"21", u"20", u"Clerk"},
                        {u"Roberta again", u"5", u"4", u"Other"},  // a second row of key 5 only counts
                    });
  auto cube = BuildAndOpen(
      folder,
      u"CREATE CUBE [cube_pc_0] ( DIMENSION [DIMPC] DIMENSION_STRUCTURE PARENT_CHILD MEMBERS_WITH_DATA_IF "
      u"NON_LEAF_MEMBERS_HIDDEN,LEVEL [Employee] ,PROPERTY [Title] TYPE Regular  ROOT_MEMBER_IF "
      u"ROOT_IF_PARENT_IS_BLANK_OR_SELF_OR_MISSING,MEASURE [MEASUREPC] FUNCTION COUNT TYPE DBTYPE_I4); ",
      u"INSERT INTO [cube_pc_0]([DIMPC].NAME,[DIMPC].[key],[DIMPC].[parent],[DIMPC].[Title],[MEASURES].MEASUREPC) "
      u"SELECT Cube.[name],Cube.[key],Cube.[parent],Cube.[title],Cube.[name] FROM [cube_pc_0.txt] as Cube",
      rows);
  const Dimension& dim = cube->GetDimension(0);
  EXPECT_FALSE(dim.HasAllLevel());
  // The levels come from the depth of the tree, not from the definition, which declares one. The
  // longest chain, Sheri, Derrick, Roberta, makes three, and their names are numbered from 01.
  ASSERT_EQ(dim.LevelCount(), 3);
  EXPECT_EQ(dim.GetLevel(0).name, u"Level 01");
  EXPECT_EQ(dim.GetLevel(2).name, u"Level 03");
  EXPECT_EQ(dim.GetLevel(0).property_names, (Names{u"Title"}));
  // Eight members come from nine rows, since key 5 appears twice. Children follow their parent
  // directly, which puts Derrick's Roberta before Michael even though both men report to Sheri.
  EXPECT_EQ(MemberNames(dim),
            (Names{u"Sheri", u"Derrick", u"Roberta", u"Michael", u"Self", u"Blank", u"Loop B", u"Loop A"}));
  // The roots are Sheri, Self, Blank and Loop B. Loop A keeps its parent, key 21; cutting the link
  // in the other direction is what ends the loop.
  EXPECT_EQ(dim.TopMembers().size(), 4u);
  MemberId loop_a = dim.FindMemberByName(u"Loop A");
  EXPECT_EQ(dim.MemberName(dim.Parent(loop_a)), u"Loop B");
  // Finding this path also shows that the first row of key 5 sets the parent: the second row names
  // key 4, Michael. The title below follows the same rule and stays Manager.
  MemberId roberta = dim.FindMemberByUniqueName(u"[DIMPC].[Sheri].[Derrick].[Roberta]");
  ASSERT_NE(roberta, kNoMember);
  EXPECT_EQ(dim.MemberKey(roberta), u"5");
  EXPECT_EQ(dim.PropertyValue(roberta, 0), u"Manager");
  EXPECT_EQ(dim.MemberLevel(roberta), 2);

  AggregateRequest request;
  // Rows on inner members count too, so Sheri's cell holds her own row along with those of
  // everyone below her, and Roberta's holds both rows of key 5.
  request.axes = {{0, {dim.FindMemberByName(u"Sheri"), roberta}}};
  request.measures = {0};
  AggregateResult counts = cube->Aggregate(request);
  EXPECT_DOUBLE_EQ(counts.Value(0, 0), 5);  // Sheri, Derrick, Roberta twice, Michael
  EXPECT_DOUBLE_EQ(counts.Value(1, 0), 2);
}

TEST(CubeBuilder, NoRowsGiveACubeWithoutFacts) {
  TempFolder folder;
  // The source still has its columns, so the INSERT can be matched to it; it just yields no rows.
  VectorSource rows({u"a", u"b"}, {});
  auto cube = BuildAndOpen(folder,
                           u"CREATE CUBE [c] ( DIMENSION [D],LEVEL [All D] TYPE ALL ,LEVEL [L] ,DIMENSION [E],LEVEL [L] "
                           u",MEASURE [m] FUNCTION MIN)",
                           u"INSERT INTO [c]([D].[L],[E].[L],Measures.[m]) SELECT a,a,b FROM [t]", rows);
  EXPECT_EQ(cube->FactCount(), 0u);
  EXPECT_EQ(cube->GetDimension(0).MemberCount(), 1u);  // the All member alone
  // E has no All level and so ends up with no members, whereas D keeps its All member as id 0,
  // which the request below can list.
  EXPECT_EQ(cube->GetDimension(1).MemberCount(), 0u);
  AggregateRequest request;
  request.axes = {{0, {0}}};
  request.measures = {0};
  AggregateResult result = cube->Aggregate(request);
  EXPECT_TRUE(result.IsEmpty(0));
  // A minimum over no facts reads 0, so IsEmpty is what separates this cell from one with a real
  // 0.
  EXPECT_EQ(result.Value(0, 0), 0);
}

// Rows of one fact far apart in a long source fold into it whatever lies between them: every
// function, fields without a number, and facts numbered as their first rows come.
TEST(CubeBuilder, LongSourcesFoldEachFactsRowsWhereverTheyLie) {
  TempFolder folder;
  std::vector<std::vector<std::u16string>> source;
  struct Expected {
    // The starting low and high lie far outside the values used, so the first value of a member
    // replaces both.
    double sum = 0, count = 0, low = 1e300, high = -1e300;
  };
  std::map<std::u16string, Expected> expected;
  for (int row = 0; row < 100; ++row) {
    // row * 7 % 5 runs through 0, 2, 4, 1, 3 and starts over, so the rows of one member lie five
    // apart and each of the five members gets 20 rows.
    const std::u16string member = FromUtf8(std::to_string(row * 7 % 5));
    // Row 0 is blank, so member 0 starts with a row that has no number. Its fact has to exist
    // anyway and take its values from later rows.
    const bool blank = row % 6 == 0;
    // Values lie between -11.25 and 10.75 and end in .25 or .75. The six decimals of
    // std::to_string write them exactly, so the text reads back as the same double.
    const double value = (row * 37 % 23) - 11.25;
    source.push_back({member, blank ? u"" : FromUtf8(std::to_string(value))});
    Expected& fact = expected[member];
    if (blank) continue;
    fact.sum += value;
    fact.count += 1;
    fact.low = std::min(fact.low, value);
    fact.high = std::max(fact.high, value);
  }
  VectorSource rows({u"m", u"v"}, source);
  auto cube = BuildAndOpen(folder,
                           u"CREATE CUBE [c] ( DIMENSION [D],LEVEL [L] ,MEASURE [s] FUNCTION SUM ,MEASURE [n] FUNCTION COUNT"
                           u",MEASURE [low] FUNCTION MIN ,MEASURE [high] FUNCTION MAX)",
                           u"INSERT INTO [c]([D].[L],Measures.[s],Measures.[n],Measures.[low],Measures.[high]) "
                           u"SELECT m,v,v,v,v FROM [t]",
                           rows);
  const Dimension& dim = cube->GetDimension(0);
  // With no sort option the members keep the order of their first rows, which is the cycle above.
  EXPECT_EQ(MemberNames(dim), (Names{u"0", u"2", u"4", u"1", u"3"}));
  AggregateRequest request;
  request.axes = {{0, dim.GetLevel(0).members}};
  request.measures = {0, 1, 2, 3};
  AggregateResult result = cube->Aggregate(request);
  for (std::size_t cell = 0; cell < result.CellCount(); ++cell) {
    // Cell numbers follow the axis, while the map is sorted by name, so the two are matched by
    // member name and not by position.
    const Expected& fact = expected.at(std::u16string(dim.MemberName(request.axes[0].members[cell])));
    SCOPED_TRACE(cell);
    EXPECT_DOUBLE_EQ(result.Value(cell, 0), fact.sum);
    EXPECT_DOUBLE_EQ(result.Value(cell, 1), fact.count);
    EXPECT_DOUBLE_EQ(result.Value(cell, 2), fact.low);
    EXPECT_DOUBLE_EQ(result.Value(cell, 3), fact.high);
  }
}

// Measure texts read to the nearest double, whatever their form; texts that are no number
// leave the fact without a value.
TEST(CubeBuilder, MeasureTextsGiveTheNearestDouble) {
  struct Case {
    std::u16string text;
    double expected;  // NaN: no value
  };
  const double none = std::numeric_limits<double>::quiet_NaN();
  // The long entries test the rounding. 9007199254740993 is 2^53 + 1, halfway between two doubles,
  // and goes to the even one, 9007199254740992. 2.2250738585072014e-308 is the smallest normal
  // double.
  const Case cases[] = {
      {u"0.1", 0.1},
      {u"0.3", 0.3},  // 3 * 0.1 would miss it
      {u"-7.25", -7.25},
      {u"00012.500", 12.5},
      {u"0.30000000000000004", 0.30000000000000004},
      {u"123456789012345", 123456789012345.0},
      {u"1234567890.12345", 1234567890.12345},
      {u"12345678901234567890", 12345678901234567890.0},
      {u"9007199254740993", 9007199254740992.0},
      {u"2.2250738585072014e-308", 2.2250738585072014e-308},
      {u"1e3", 1000},
      {u" 3 ", 3},
      {u"+4", 4},
      {u"5.", 5},
      {u".5", 0.5},
      {u"-0", -0.0},
      {u"1.2.3", none},
      {u"-", none},
      {u"12a", none},
      {u"", none},
  };
  std::vector<std::vector<std::u16string>> source;
  // Each case gets a member of its own, named by its index. The level is not sorted, so cells come
  // back in the order of the cases and no two texts share a fact.
  for (std::size_t at = 0; at < std::size(cases); ++at) source.push_back({FromUtf8(std::to_string(at)), cases[at].text});
  TempFolder folder;
  VectorSource rows({u"m", u"v"}, source);
  // MAX hands back a single value unchanged. A sum that starts from 0 would turn -0 into +0 and
  // hide the sign that is checked below.
  auto cube = BuildAndOpen(folder, u"CREATE CUBE [c] ( DIMENSION [D],LEVEL [L] ,MEASURE [high] FUNCTION MAX ,MEASURE [n] FUNCTION COUNT)",
                           u"INSERT INTO [c]([D].[L],Measures.[high],Measures.[n]) SELECT m,v,v FROM [t]", rows);
  AggregateRequest request;
  request.axes = {{0, cube->GetDimension(0).GetLevel(0).members}};
  request.measures = {0};
  AggregateResult result = cube->Aggregate(request);
  for (std::size_t at = 0; at < std::size(cases); ++at) {
    SCOPED_TRACE(ToUtf8(cases[at].text));
    const double value = result.Value(at, 0);
    // NaN cannot be found with ==, as it does not equal itself, so the cases without a value are
    // picked out by isnan.
    if (std::isnan(cases[at].expected)) {
      EXPECT_EQ(value, 0);  // a MAX without any value reads 0
    } else {
      EXPECT_EQ(value, cases[at].expected);
      // Equality takes -0.0 and 0.0 as the same, so the sign needs a check of its own.
      EXPECT_EQ(std::signbit(value), std::signbit(cases[at].expected));
    }
  }
}

// "nan" and "inf" are texts to the text driver, so they neither sort as numbers nor poison a sum.
TEST(CubeBuilder, NonFiniteNumberTextsAreTexts) {
  TempFolder folder;
  VectorSource rows({u"a", u"b"}, {{u"10", u"1"}, {u"Infinity", u"nan"}, {u"9", u"inf"}, {u"NaN", u"2"}, {u"b", u"-inf"}});
  auto cube = BuildAndOpen(folder,
                           u"CREATE CUBE [c] ( DIMENSION [D],LEVEL [L] OPTIONS(SORTBYNAME) ,MEASURE [s] FUNCTION SUM"
                           u",MEASURE [high] FUNCTION MAX)",
                           u"INSERT INTO [c]([D].[L],Measures.[s],Measures.[high]) SELECT a,b,b FROM [t]", rows);
  EXPECT_EQ(MemberNames(cube->GetDimension(0)), (Names{u"9", u"10", u"b", u"Infinity", u"NaN"}));
  AggregateRequest request;
  request.measures = {0, 1};
  AggregateResult total = cube->Aggregate(request);
  // Just the rows "1" and "2" carry numbers, so the sum is 3 and the maximum 2. Had "inf" or "nan"
  // been read as a number, neither result would be finite.
  EXPECT_DOUBLE_EQ(total.Value(0, 0), 3);
  EXPECT_DOUBLE_EQ(total.Value(0, 1), 2);
}

// Whole numbers one Double cannot tell apart (19-digit ids) sort by their digits, beside
// numbers that differ as Doubles.
TEST(CubeBuilder, LongWholeKeysSortByEveryDigit) {
  TempFolder folder;
  // The ids ending in 788, 789 and 790 all round to the same double, since doubles of that size
  // are 256 apart. The 20-digit id does not fit a signed 64-bit integer.
  VectorSource rows({u"k"}, {{u"1234567890123456790"}, {u"-1234567890123456790"}, {u"1234567890123456789"},
                             {u"-1234567890123456789"}, {u"01234567890123456788"}, {u"12345678901234567890"}, {u"2"}});
  auto cube = BuildAndOpen(folder,
                           u"CREATE CUBE [c] ( DIMENSION [D],LEVEL [L] OPTIONS(SORTBYKEY) ,MEASURE [n] FUNCTION COUNT)",
                           u"INSERT INTO [c]([D].[L],Measures.[n]) SELECT k,k FROM [t]", rows);
  // Digits decide among the equal doubles, in reverse for negative numbers, so
  // -1234567890123456790 comes first. The leading zero does not affect the order but stays in the
  // member's name.
  EXPECT_EQ(MemberNames(cube->GetDimension(0)),
            (Names{u"-1234567890123456790", u"-1234567890123456789", u"2", u"01234567890123456788",
                   u"1234567890123456789", u"1234567890123456790", u"12345678901234567890"}));
}

TEST(CubeBuilder, DefinitionsTheRowsCannotFillAreRefused) {
  struct Case {
    std::u16string create;
    std::u16string insert;
    std::string expected;
  };
  // A valid definition that most cases share, so the error in those comes from the INSERT or from
  // its fit with the rows.
  const std::u16string cube = u"CREATE CUBE [c] ( DIMENSION [D],LEVEL [L] ,MEASURE [m] FUNCTION SUM)";
  // The expected texts are parts of the message. Positions in it count from 1: "INSERT INTO "
  // takes 12 characters, "[c]" three and the bracket one, so [D].[X] starts at 17. The last two
  // cases have a faulty cube definition instead, the final one because an All level alone does not
  // count as a level to fill.
  const Case cases[] = {
      {cube, u"INSERT INTO [c]([D].[L],Measures.[m]) SELECT a,nope FROM [t]",
       "The column [nope] of the SELECT list is not in [t]."},
      {cube, u"INSERT INTO [c]([D].[X],Measures.[m]) SELECT a,b FROM [t]", "position 17: unknown target [D].[X]."},
      {cube, u"INSERT INTO [c]([D].[L].[Color],Measures.[m]) SELECT a,b FROM [t]", "unknown target [D].[L].[Color]"},
      {cube, u"INSERT INTO [c]([D].[L],Measures.[n]) SELECT a,b FROM [t]", "unknown target Measures.[n]"},
      {cube, u"INSERT INTO [c](SKIPONECOLUMN,Measures.[m]) SELECT a,b FROM [t]", "no column for level [D].[L]."},
      {cube, u"INSERT INTO [c]([D].[L],SKIPONECOLUMN) SELECT a,b FROM [t]", "no column for measure [m]."},
      {cube, u"INSERT INTO [other]([D].[L],Measures.[m]) SELECT a,b FROM [t]", "names the cube [other]"},
      {u"CREATE CUBE [c] ( DIMENSION [D],LEVEL [L] OPTIONS(SORTBYPROPERTY [Code]),MEASURE [m] FUNCTION SUM)",
       u"INSERT INTO [c]([D].[L],Measures.[m]) SELECT a,b FROM [t]",
       "Level [D].[L] is sorted by the property [Code], which it does not have."},
      {u"CREATE CUBE [c] ( DIMENSION [D],LEVEL [A] TYPE ALL,MEASURE [m] FUNCTION SUM)",
       u"INSERT INTO [c](Measures.[m]) SELECT b FROM [t]", "Dimension [D] has no levels."},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(ToUtf8(row.insert));
    VectorSource rows({u"a", u"b"}, {{u"x", u"1"}});
    try {
      // Parsing happens inside the try as well, so an unexpected parse error is also caught and
      // then fails on its text. No file is written, as the content is refused before there is
      // anything to store.
      BuildCubeContent(ParseCreateCube(row.create), ParseInsertInto(row.insert), rows);
      ADD_FAILURE() << "no error";
    } catch (const CubeError& error) {
      // A different CubeError would not do, so the message has to contain the expected part; on a
      // mismatch the actual message is printed.
      EXPECT_NE(std::string(error.what()).find(row.expected), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace pelmaris::olap
