// Names in MDX are found without regard to case for every letter, as the script host's text
// comparison finds them: Czech, Slovak and Russian capitals as well as ASCII.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pelmaris::olap::mdx
