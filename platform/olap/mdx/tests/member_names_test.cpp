// Names in MDX find what is named so exactly, and only where nothing is, what matches without
// regard to case, for every letter of every plane as the script host's text comparison folds
// it: Czech, Slovak, Russian and Greek capitals, Deseret, the long s, the dotted capital I.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/olap/mdx/execute_query.h"
#include "platform/olap/olap_text.h"
#include "platform/olap/tests/olap_test_support.h"

namespace pelmaris::olap::mdx {
namespace {

TEST(MdxNames, EveryLetterMatchesWithoutRegardToCase) {
  olap::testing::TempFolder folder;
  olap::testing::VectorSource rows({u"c", u"v"}, {{u"Plzeň", u"5"}, {u"Ústí nad Labem", u"7"}, {u"Košice", u"11"},
                                                  {u"Москва", u"13"}, {u"Plzen", u"17"}});
  const auto cube = olap::testing::BuildAndOpen(
      folder,
      u"CREATE CUBE [Města] ( DIMENSION [Město],LEVEL [Všechna města] TYPE ALL ,LEVEL [Město] "
      u",MEASURE [Částka] FUNCTION SUM FORMAT '0' TYPE DBTYPE_R8);",
      u"INSERT INTO [Města]([Město].[Město],Measures.[Částka]) SELECT Cube.[c],Cube.[v] FROM [cube.txt] as Cube", rows,
      "mesta.cub");
  const struct {
    const char* member;
    const char* value;
  } cases[] = {
      {"[Město].[PLZEŇ]", "5"},
      {"[MĚSTO].[plzeň]", "5"},
      {"[Město].[Všechna města].[ÚSTÍ NAD LABEM]", "7"},
      {"[město].[VŠECHNA MĚSTA].[košice]", "11"},
      {"[Město].[москва]", "13"},
      {"[Město].[PLZEN]", "17"},  // a letter without its accent is another letter
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.member);
    const Cellset result =
        ExecuteQuery(*cube, std::string("SELECT {[Measures].[ČÁSTKA]} ON 0 FROM [MĚSTA] WHERE (") + test.member + ")",
                     NumberSymbols{});
    ASSERT_EQ(result.CellCount(), 1u);
    EXPECT_EQ(result.Item(0)->formatted_value.ToUtf8(), test.value);
  }
}

std::string Value(const Cube& cube, const std::string& mdx) {
  const Cellset result = ExecuteQuery(cube, mdx, NumberSymbols{});
  return result.CellCount() == 1 ? result.Item(0)->formatted_value.ToUtf8() : "cells: " + std::to_string(result.CellCount());
}

std::string Error(const Cube& cube, const std::string& mdx) {
  try {
    return "no error: " + Value(cube, mdx);
  } catch (const CubeError& error) {
    return error.what();
  }
}

class CaseDifferentNames : public ::testing::Test {
 protected:
  void SetUp() override {
    olap::testing::VectorSource rows({u"c", u"v"}, {{u"abc", u"5"},
                                                    {u"ABC", u"6"},
                                                    {u"Istanbul", u"3"},
                                                    {u"İstanbul", u"4"},
                                                    {u"Müller", u"100"},
                                                    {u"MÜLLER", u"200"},
                                                    {u"müller", u"400"},
                                                    {u"Muller", u"800"},
                                                    {u" Müller ", u"1600"},
                                                    {u"οδυσσευς", u"10000"},
                                                    {u"𐐨𐐯", u"20000"},
                                                    {u"istanbuł", u"40000"},
                                                    {u"abc", u"1"}});
    cube_ = olap::testing::BuildAndOpen(
        folder_,
        u"CREATE CUBE [Sales] ( DIMENSION [City],LEVEL [All City] TYPE ALL ,LEVEL [City] "
        u",MEASURE [Amount] FUNCTION SUM FORMAT '0' TYPE DBTYPE_R8);",
        u"INSERT INTO [Sales]([City].[City],Measures.[Amount]) SELECT Cube.[c],Cube.[v] FROM [cube.txt] as Cube", rows,
        "cities.cub");
  }

  olap::testing::TempFolder folder_;
  std::shared_ptr<const Cube> cube_;
};

// Every member's own unique name, as the engine writes it on an axis, finds that member on an
// axis and in the slicer; so does its bare name.
TEST_F(CaseDifferentNames, EveryUniqueNameFindsItsOwnMember) {
  const Cellset all = ExecuteQuery(*cube_, "SELECT {[City].[City].Members} ON 0 FROM [Sales]", NumberSymbols{});
  ASSERT_EQ(all.Axes()[0].positions.size(), 12u);
  for (std::size_t i = 0; i < all.Axes()[0].positions.size(); ++i) {
    const CellsetMember& member = all.Axes()[0].positions[i].members[0];
    const std::string unique_name = member.unique_name.ToUtf8();
    const std::string own = all.Item(static_cast<int>(i))->formatted_value.ToUtf8();
    SCOPED_TRACE(unique_name);
    EXPECT_EQ(Value(*cube_, "SELECT {" + unique_name + "} ON 0 FROM [Sales]"), own);
    EXPECT_EQ(Value(*cube_, "SELECT FROM [Sales] WHERE (" + unique_name + ")"), own);
    EXPECT_EQ(Value(*cube_, "SELECT {[Measures].[Amount]} ON 0 FROM [Sales] WHERE (" + unique_name + ")"), own);
    const std::string bare = "[City]." + ToUtf8(Bracket(member.caption.Str()));
    EXPECT_EQ(Value(*cube_, "SELECT FROM [Sales] WHERE (" + bare + ")"), own);
    EXPECT_EQ(Value(*cube_, "SELECT {" + unique_name + ".Parent} ON 0 FROM [Sales]"), "73119");
  }
}

TEST_F(CaseDifferentNames, ACaseOnlyMatchIsTakenOnlyWhenItIsTheOnlyOne) {
  const struct {
    const char* member;
    const char* value;
  } cases[] = {
      {"[City].[All City].[ABC]", "6"},
      {"[City].[abc]", "6"},  // both facts of "abc"
      {"[City].[İstanbul]", "4"},
      {"[City].[All City].[Istanbul]", "3"},
      {"[City].[İSTANBUL]", "4"},  // the dotted I folds to i with a dot: only "İstanbul"
      {"[City].[ISTANBUL]", "3"},
      {"[city].[all city].[MULLER]", "800"},
      {"[City].[ Müller ]", "1600"},
      {"[City].[ΟΔΥΣΣΕΥΣ]", "10000"},  // final sigma
      {"[City].[οδυσσευσ]", "10000"},
      {"[City].[𐐀𐐇]", "20000"},  // Deseret capitals
      {"[City].[IſTANBUŁ]", "40000"},  // long s
      {"[CITY].[City].[müller]", "400"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.member);
    EXPECT_EQ(Value(*cube_, std::string("SELECT FROM [Sales] WHERE (") + test.member + ")"), test.value);
    EXPECT_EQ(Value(*cube_, std::string("SELECT {") + test.member + "} ON 0 FROM [Sales]"), test.value);
  }
  EXPECT_EQ(Value(*cube_, "SELECT FROM [Sales] WHERE ([City].[abc])"), "6");
  EXPECT_EQ(Error(*cube_, "SELECT FROM [Sales] WHERE ([City].[All City].[Abc])"),
            "The name [Abc] matches [City].[All City].[abc] and [City].[All City].[ABC] only without regard to case; "
            "write it as one of them.");
  EXPECT_EQ(Error(*cube_, "SELECT {[City].[mÜller]} ON 0 FROM [Sales]"),
            "The name [mÜller] matches [City].[All City].[Müller], [City].[All City].[MÜLLER] and "
            "[City].[All City].[müller] only without regard to case; write it as one of them.");
}

// Every kind of name by one rule, on a cube whose names meet across kinds and dimensions:
//
//   Product: All Products > MUELLER, Abc, ABC, Plain       (first dimension)
//   Store:   All Stores > C > S > ABC, Other ; Mueller > M > m ; abc > A > a
//   Measures: Store Sales (SUM), Profit = Store Sales (calculated in the cube)
//
//   product  country state city   sales
//   MUELLER  C       S     ABC    1
//   Abc      Mueller M     m      2
//   ABC      abc     A     a      4
//   Plain    C       S     Other  8
class NamesOfEveryKind : public ::testing::Test {
 protected:
  void SetUp() override {
    olap::testing::VectorSource rows({u"p", u"c", u"s", u"t", u"v"}, {{u"MUELLER", u"C", u"S", u"ABC", u"1"},
                                                                     {u"Abc", u"Mueller", u"M", u"m", u"2"},
                                                                     {u"ABC", u"abc", u"A", u"a", u"4"},
                                                                     {u"Plain", u"C", u"S", u"Other", u"8"}});
    cube_ = olap::testing::BuildAndOpen(
        folder_,
        u"CREATE CUBE [Shop] ( DIMENSION [Product],LEVEL [All Products] TYPE ALL ,LEVEL [Name] "
        u",DIMENSION [Store],LEVEL [All Stores] TYPE ALL ,LEVEL [Country] ,LEVEL [State] ,LEVEL [City] "
        u",MEASURE [Store Sales] FUNCTION SUM FORMAT '0' TYPE DBTYPE_R8"
        u",COMMAND (CREATE MEMBER [Shop].Measures.[Profit] AS '[Measures].[Store Sales]', FORMAT_STRING = '0'));",
        u"INSERT INTO [Shop]([Product].[Name],[Store].[Country],[Store].[State],[Store].[City],Measures.[Store Sales]) "
        u"SELECT Cube.[p],Cube.[c],Cube.[s],Cube.[t],Cube.[v] FROM [cube.txt] as Cube",
        rows, "shop.cub");
  }

  olap::testing::TempFolder folder_;
  std::shared_ptr<const Cube> cube_;
};

TEST_F(NamesOfEveryKind, AnExactNameWinsAnywhereAndCaseOnlyMatchesSpeltTwoWaysFail) {
  const std::string same_name = "WITH MEMBER [Measures].[store sales] AS '1' ";
  const std::string profit = "WITH MEMBER [Measures].[PROFIT] AS '2', FORMAT_STRING = '0' ";
  const std::string twins = "WITH MEMBER [Measures].[x] AS '1' MEMBER [Measures].[X] AS '2' ";
  const std::string triplets = "WITH MEMBER [Measures].[abc] AS '1' MEMBER [Measures].[ABC] AS '2' ";
  const std::string below = "WITH MEMBER [Store].[C].[S].[abc] AS '7' ";
  const std::string sets = "WITH SET [s] AS '{[Product].[Abc]}' SET [S] AS '{[Product].[ABC]}' ";
  const std::string greek = "WITH SET [σίσυφος] AS '{[Product].[Abc]}' SET [ΣΊΣΥΦΟΣ] AS '{[Product].[ABC]}' ";
  const struct {
    std::string with;
    const char* set;
    const char* expected;  // the one cell's text, or the error
  } cases[] = {
      // stored and calculated measures
      {same_name, "[Measures].[Store Sales]", "15"},
      {same_name, "[Measures].[store sales]", "1"},
      {same_name, "[Measures].[STORE SALES]",
       "The name [STORE SALES] matches [Measures].[store sales] and [Measures].[Store Sales] only without regard to "
       "case; write it as one of them."},
      {same_name, "[Store Sales]", "15"},
      {profit, "[Measures].[Profit]", "15"},  // the cube's own calculated member
      {profit, "[Measures].[PROFIT]", "2"},
      {profit, "[Profit]", "15"},
      {profit, "[Measures].[profit]",
       "The name [profit] matches [Measures].[PROFIT] and [Measures].[Profit] only without regard to case; write it "
       "as one of them."},
      {twins, "[Measures].[X]", "2"},
      {twins, "[Measures].[x]", "1"},
      {twins, "[X]", "2"},
      {triplets, "[Measures].[Abc]",
       "The name [Abc] matches [Measures].[abc] and [Measures].[ABC] only without regard to case; write it as one of "
       "them."},
      {triplets, "[Abc]", "2"},  // the stored Product member is named so exactly
      // calculated members beside stored ones under one parent
      {below, "[Store].[C].[S].[ABC]", "1"},
      {below, "[Store].[C].[S].[abc]", "7"},
      {below, "[Store].[C].[S].[Abc]",
       "The name [Abc] matches [Store].[All Stores].[C].[S].[abc] and [Store].[All Stores].[C].[S].[ABC] only "
       "without regard to case; write it as one of them."},
      // named sets
      {sets, "[S]", "4"},
      {sets, "[s]", "2"},
      {greek, "[ΣΊΣΥΦΟΣ]", "4"},
      {greek, "[σίσυφος]", "2"},
      {greek, "[Σίσυφος]",
       "The name [Σίσυφος] matches [σίσυφος] and [ΣΊΣΥΦΟΣ] only without regard to case; write it as one of them."},
      // bare member names across the dimensions
      {"", "[Mueller]", "2"},
      {"", "[MUELLER]", "1"},
      {"", "[mueller]",
       "The name [mueller] matches [Product].[All Products].[MUELLER] and [Store].[All Stores].[Mueller] only without "
       "regard to case; write it as one of them."},
      {"", "[abc]", "4"},
      {"", "[aBc]",
       "The name [aBc] matches [Product].[All Products].[Abc], [Product].[All Products].[ABC] and "
       "[Store].[All Stores].[abc] only without regard to case; write it as one of them."},
      {"", "[plain]", "8"},
      {"", "[store]", "15"},  // the dimension
      {"", "[m].Parent", "2"},
      // dimensions, levels and members below them
      {"", "[store].[c]", "9"},
      {"", "[Store].[City].[ABC]", "1"},
      {"", "[Store].[CITY].[other]", "8"},
      {"", "[Product].[Name].[aBC]",
       "The name [aBC] matches [Product].[All Products].[Abc] and [Product].[All Products].[ABC] only without regard "
       "to case; write it as one of them."},
      {"", "[Store].[abc]", "4"},
      {"", "[Store].[ABC]", "1"},  // a city: no country is named so
  };
  for (const auto& test : cases) {
    const std::string mdx = test.with + "SELECT {" + test.set + "} ON 0 FROM [Shop]";
    SCOPED_TRACE(mdx);
    EXPECT_EQ(Error(*cube_, mdx), test.expected[0] == 'T' ? std::string(test.expected)
                                                           : "no error: " + std::string(test.expected));
  }
}

// Names that differ only by case sort in one order, whichever order the source gave them.
TEST(MdxNames, CaseTwinsSortInOneOrderWhateverTheSourceOrder) {
  const std::vector<std::vector<std::u16string>> forward = {
      {u"abc", u"1"}, {u"ABC", u"2"}, {u"Abc", u"4"}, {u"b", u"8"}, {u"İstanbul", u"16"}, {u"istanbul", u"32"}};
  std::vector<std::string> orders;
  for (const bool reversed : {false, true}) {
    olap::testing::TempFolder folder;
    std::vector<std::vector<std::u16string>> rows = forward;
    if (reversed) std::reverse(rows.begin(), rows.end());
    olap::testing::VectorSource source({u"c", u"v"}, rows);
    const auto cube = olap::testing::BuildAndOpen(
        folder,
        u"CREATE CUBE [Sales] ( DIMENSION [City],LEVEL [All City] TYPE ALL ,LEVEL [City] OPTIONS(SORTBYNAME) "
        u",MEASURE [Amount] FUNCTION SUM FORMAT '0' TYPE DBTYPE_R8);",
        u"INSERT INTO [Sales]([City].[City],Measures.[Amount]) SELECT Cube.[c],Cube.[v] FROM [cube.txt] as Cube", source,
        "cities.cub");
    const Cellset result = ExecuteQuery(*cube, "SELECT {[City].[City].Members} ON 0 FROM [Sales]", NumberSymbols{});
    std::string order;
    for (std::size_t i = 0; i < result.CellCount(); ++i) order += result.Item(static_cast<int>(i))->formatted_value.ToUtf8() + " ";
    orders.push_back(order);
  }
  EXPECT_EQ(orders[0], "2 4 1 8 32 16 ");  // ABC Abc abc b istanbul İstanbul
  EXPECT_EQ(orders[1], orders[0]);
}

}  // namespace
}  // namespace pelmaris::olap::mdx
