#pragma once
// A small cube built by the real builder for the MDX tests.
//
//   Time:    All Time > 1997 > Q1, Q2 ; 1998 > Q1
//   Product: All Products > Drink > Beer, Wine ; Food > Bread
//   Region:  North, South (no All level)
//   Measures: Sales (SUM, #,##0.00), Units (SUM, #,##0), Rows (COUNT, I4), Top (MAX),
//             Price = Sales / Units (calculated, 0.000)
//
//   year quarter family category region  sales units
//   1997 Q1      Drink  Beer     North   100   10
//   1997 Q1      Drink  Wine     South    50    5
//   1997 Q2      Food   Bread    North    70    7
//   1997 Q2      Drink  Beer     North    30    3
//   1998 Q1      Food   Bread    South    20    2
//   1998 Q1      Drink  Wine     North     0    0
#include <memory>
#include <string>

#include "platform/olap/cube_builder.h"
#include "platform/olap/cube_ddl.h"
#include "platform/olap/cube_file.h"
#include "platform/olap/tests/olap_test_support.h"

namespace pelmaris::olap::mdx::testing {

inline std::shared_ptr<const Cube> BuildSalesCube(const olap::testing::TempFolder& folder) {
  const std::u16string ddl =
      u"CREATE CUBE [Sales] ( DIMENSION [Time] TYPE TIME,LEVEL [All Time] TYPE ALL ,LEVEL [Year] TYPE YEAR "
      u"OPTIONS(SORTBYKEY),LEVEL [Quarter] TYPE QUARTER OPTIONS(SORTBYNAME)"
      u",DIMENSION [Product],LEVEL [All Products] TYPE ALL ,LEVEL [Family] OPTIONS(SORTBYNAME),LEVEL [Category] "
      u"OPTIONS(SORTBYNAME)"
      u",DIMENSION [Region],LEVEL [Region] OPTIONS(SORTBYNAME)"
      u",MEASURE [Sales] FUNCTION SUM FORMAT '#,##0.00' TYPE DBTYPE_R8"
      u",MEASURE [Units] FUNCTION SUM FORMAT '#,##0' TYPE DBTYPE_R8"
      u",MEASURE [Rows] FUNCTION COUNT FORMAT '0' TYPE DBTYPE_I4"
      u",MEASURE [Top] FUNCTION MAX FORMAT '#,##0.00' TYPE DBTYPE_R8"
      u",COMMAND (CREATE MEMBER [Sales].Measures.[Price] AS '[Measures].[Sales] / [Measures].[Units]', "
      u"FORMAT_STRING = '0.000'));";
  const std::u16string insert =
      u"INSERT INTO [Sales]([Time].[Year],[Time].[Quarter],[Product].[Family],[Product].[Category],[Region].[Region],"
      u"Measures.[Sales],Measures.[Units],Measures.[Rows],Measures.[Top]) SELECT Cube.[y],Cube.[q],Cube.[f],Cube.[c],"
      u"Cube.[r],Cube.[s],Cube.[u],Cube.[s],Cube.[s] FROM [cube.txt] as Cube";
  olap::testing::VectorSource rows({u"y", u"q", u"f", u"c", u"r", u"s", u"u"},
                                   {
                                       {u"1997", u"Q1", u"Drink", u"Beer", u"North", u"100", u"10"},
                                       {u"1997", u"Q1", u"Drink", u"Wine", u"South", u"50", u"5"},
                                       {u"1997", u"Q2", u"Food", u"Bread", u"North", u"70", u"7"},
                                       {u"1997", u"Q2", u"Drink", u"Beer", u"North", u"30", u"3"},
                                       {u"1998", u"Q1", u"Food", u"Bread", u"South", u"20", u"2"},
                                       {u"1998", u"Q1", u"Drink", u"Wine", u"North", u"0", u"0"},
                                   });
  return olap::testing::BuildAndOpen(folder, ddl, insert, rows, "sales.cub");
}

}  // namespace pelmaris::olap::mdx::testing
