#include "platform/olap/mdx/open_cubes.h"

#include <gtest/gtest.h>

#include "platform/olap/mdx/tests/mdx_test_cube.h"

namespace pelmaris::olap::mdx {
namespace {

TEST(OpenCubes, KeepsACubeOpenUntilItsFileIsRebuilt) {
  olap::testing::TempFolder folder;
  testing::BuildSalesCube(folder);
  const CString connection = u"Provider=MSOLAP.2;DATA SOURCE=" + CString((folder / "sales.cub").string());
  const auto first = OpenCubeOfConnection(connection);
  EXPECT_EQ(OpenCubeOfConnection(connection), first);

  // A rebuild writes a new file and renames it over the old one.
  olap::testing::VectorSource rows({u"a", u"m"}, {{u"x", u"1"}});
  olap::testing::BuildAndOpen(folder, u"CREATE CUBE [Other] ( DIMENSION [D],LEVEL [L] ,MEASURE [m] FUNCTION SUM)",
                              u"INSERT INTO [Other]([D].[L],Measures.[m]) SELECT Cube.[a],Cube.[m] FROM [cube.txt] as Cube",
                              rows, "sales.cub");
  const auto rebuilt = OpenCubeOfConnection(connection);
  EXPECT_NE(rebuilt, first);
  EXPECT_EQ(rebuilt->Name(), u"Other");
  EXPECT_EQ(first->Name(), u"Sales");  // holders of the old cube keep it

  EXPECT_THROW(OpenCubeOfConnection(u"Provider=MSOLAP.2;DATA SOURCE=" + CString((folder / "none.cub").string())),
               CubeError);
}

}  // namespace
}  // namespace pelmaris::olap::mdx
