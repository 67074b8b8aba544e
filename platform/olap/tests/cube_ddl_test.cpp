#include "platform/olap/cube_ddl.h"

#include <gtest/gtest.h>

#include "platform/olap/olap_text.h"

namespace pelmaris::olap {
namespace {

TEST(CubeDdl, TimeDimensionWithSortedLevelsAndMeasureFormats) {
  CubeDefinition cube = ParseCreateCube(
      u"CREATE CUBE [Sales] ( DIMENSION [Date] TYPE TIME,LEVEL [All Date] TYPE ALL ,LEVEL [Year] TYPE YEAR "
      u"OPTIONS(SORTBYKEY),LEVEL [Month] TYPE MONTH,MEASURE [Units] FUNCTION SUM FORMAT '#,##0.00' TYPE DBTYPE_R8"
      u",MEASURE [Count] FUNCTION count FORMAT '0' TYPE DBTYPE_R8 HIDDEN,MEASURE [Avg] FUNCTION MIN FORMAT '0.000' "
      u"TYPE DBTYPE_R8); ");
  EXPECT_EQ(cube.name, u"Sales");
  ASSERT_EQ(cube.dimensions.size(), 1u);
  const DimensionDef& date = cube.dimensions[0];
  EXPECT_EQ(date.type, DimensionType::kTime);
  ASSERT_EQ(date.levels.size(), 3u);
  EXPECT_TRUE(date.levels[0].is_all);
  EXPECT_EQ(date.levels[0].name, u"All Date");
  EXPECT_EQ(date.levels[1].type, LevelType::kYear);
  EXPECT_EQ(date.levels[1].sort, SortOrder::kKey);
  EXPECT_EQ(date.levels[2].type, LevelType::kMonth);
  EXPECT_EQ(date.levels[2].sort, SortOrder::kNone);
  ASSERT_EQ(cube.measures.size(), 3u);
  EXPECT_EQ(cube.measures[0].format_string, u"#,##0.00");
  EXPECT_FALSE(cube.measures[0].hidden);
  EXPECT_EQ(cube.measures[1].function, AggregateFunction::kCount);
  EXPECT_EQ(cube.measures[1].format_string, u"0");
  EXPECT_TRUE(cube.measures[1].hidden);
  EXPECT_EQ(cube.measures[2].function, AggregateFunction::kMin);
  EXPECT_EQ(cube.measures[2].format_string, u"0.000");
}

TEST(CubeDdl, LevelOptionsPropertiesAndCalculatedMember) {
  CubeDefinition cube = ParseCreateCube(
      u"CREATE CUBE [Shop] ( DIMENSION [Product] OPTIONS(ALLOWSIBLINGSWITHSAMENAME),LEVEL [All Product] TYPE ALL "
      u",LEVEL [Family]  OPTIONS(SORTBYPROPERTY [Code]) HIDE_MEMBER_IF BLANK_NAME,PROPERTY [Code] TYPE Regular "
      u",PROPERTY [Color] TYPE Regular ,LEVEL [Name]  OPTIONS(SORTBYNAME)"
      u",MEASURE [Sales] FUNCTION SUM FORMAT '#,##0.00' TYPE DBTYPE_R8,MEASURE [Units] FUNCTION SUM FORMAT '#,##0' "
      u"TYPE DBTYPE_R8,COMMAND (CREATE MEMBER [Shop].Measures.[Price] AS '[Measures].[Sales] / [Measures].[Units]', "
      u"FORMAT_STRING = '#,##0')); ");
  const DimensionDef& product = cube.dimensions.at(0);
  EXPECT_TRUE(product.allow_siblings_same_name);
  const LevelDef& family = product.levels.at(1);
  EXPECT_EQ(family.sort, SortOrder::kProperty);
  EXPECT_EQ(family.sort_property, u"Code");
  EXPECT_TRUE(family.hide_blank_names);
  EXPECT_EQ(family.properties, (std::vector<std::u16string>{u"Code", u"Color"}));
  EXPECT_EQ(product.levels.at(2).sort, SortOrder::kName);
  ASSERT_EQ(cube.calculated_members.size(), 1u);
  const CalculatedMember& price = cube.calculated_members[0];
  EXPECT_EQ(price.parent_path, u"[Shop].Measures");
  EXPECT_EQ(price.name, u"Price");
  EXPECT_EQ(price.expression, u"[Measures].[Sales] / [Measures].[Units]");
  EXPECT_EQ(price.format_string, u"#,##0");
  EXPECT_EQ(price.command,
            u"CREATE MEMBER [Shop].Measures.[Price] AS '[Measures].[Sales] / [Measures].[Units]', FORMAT_STRING = '#,##0'");
}

TEST(CubeDdl, ParentChildPrePassAndFlattenedForms) {
  CubeDefinition temp = ParseCreateCube(
      u"CREATE CUBE [cube_pc_0] ( DIMENSION [DIMPC] DIMENSION_STRUCTURE PARENT_CHILD OPTIONS(ALLOWSIBLINGSWITHSAMENAME) "
      u"MEMBERS_WITH_DATA_IF NON_LEAF_MEMBERS_HIDDEN,LEVEL [Employee] ,PROPERTY [Title] TYPE Regular  ROOT_MEMBER_IF "
      u"ROOT_IF_PARENT_IS_BLANK_OR_SELF_OR_MISSING,MEASURE [MEASUREPC] FUNCTION COUNT TYPE DBTYPE_I4); ");
  const DimensionDef& dimpc = temp.dimensions.at(0);
  EXPECT_TRUE(dimpc.parent_child);
  EXPECT_TRUE(dimpc.allow_siblings_same_name);
  EXPECT_TRUE(dimpc.non_leaf_data_hidden);
  EXPECT_TRUE(dimpc.root_if_parent_blank_self_or_missing);
  EXPECT_EQ(temp.measures.at(0).type, MeasureType::kI4);
  EXPECT_EQ(temp.measures.at(0).format_string, u"");

  // The main cube gets the flattened levels with a blank after the comma and none before "[".
  CubeDefinition main = ParseCreateCube(
      u"CREATE CUBE [Staff] ( DIMENSION [Employees],LEVEL [All Employees] TYPE ALL , LEVEL[Level 01] OPTIONS(SORTBYKEY) "
      u"HIDE_MEMBER_IF BLANK_NAME, LEVEL[Level 02]  HIDE_MEMBER_IF BLANK_NAME,MEASURE [Salary] FUNCTION SUM FORMAT "
      u"'#,##0.00' TYPE DBTYPE_R8); ");
  ASSERT_EQ(main.dimensions.at(0).levels.size(), 3u);
  EXPECT_EQ(main.dimensions[0].levels[2].name, u"Level 02");
  EXPECT_TRUE(main.dimensions[0].levels[2].hide_blank_names);

  InsertStatement insert = ParseInsertInto(
      u"INSERT INTO [cube_pc_0]([DIMPC].NAME,[DIMPC].[key],[DIMPC].[parent],[DIMPC].[Title],[MEASURES].MEASUREPC) "
      u"SELECT Cube.[C_Employee_name],Cube.[C_0_key],Cube.[C_1_parent],Cube.[C_2_Title],Cube.[C_Employee_name] "
      u"FROM [cube_pc_0.txt] as Cube");
  EXPECT_EQ(insert.cube_name, u"cube_pc_0");
  ASSERT_EQ(insert.targets.size(), 5u);
  EXPECT_EQ(insert.targets[0].Text(), u"[DIMPC].NAME");
  EXPECT_FALSE(insert.targets[0].parts[1].bracketed);
  EXPECT_TRUE(insert.targets[1].parts[1].bracketed);
  EXPECT_EQ(insert.targets[4].Text(), u"[MEASURES].MEASUREPC");
  EXPECT_EQ(insert.columns[2], u"C_1_parent");
  EXPECT_EQ(insert.table, u"cube_pc_0.txt");
  EXPECT_EQ(insert.alias, u"Cube");
}

TEST(CubeDdl, MeasuresWithoutDimensionsStartWithAComma) {
  CubeDefinition cube = ParseCreateCube(u"CREATE CUBE [c] ( ,MEASURE [m] FUNCTION SUM FORMAT '#,##0.00' TYPE DBTYPE_R8); ");
  EXPECT_TRUE(cube.dimensions.empty());
  ASSERT_EQ(cube.measures.size(), 1u);
  EXPECT_EQ(cube.measures[0].name, u"m");
}

TEST(CubeDdl, NamesKeepDoubledBracketsAndQuotes) {
  CubeDefinition cube = ParseCreateCube(
      u"create cube [A]]B] ( dimension [D]]x],level [All D]]x] type all ,level [L] ,measure [M's] function max "
      u"format '0''%' type dbtype_r8)");
  EXPECT_EQ(cube.name, u"A]B");
  EXPECT_EQ(cube.dimensions.at(0).name, u"D]x");
  EXPECT_EQ(cube.measures.at(0).format_string, u"0'%");
  EXPECT_EQ(cube.measures.at(0).function, AggregateFunction::kMax);
}

TEST(CubeDdl, ErrorsNamePositionAndClause) {
  struct Case {
    std::u16string text;
    std::string expected;
  };
  const Case cases[] = {
      {u"CREATE CUBE [c] ( DIMENSION [d],LEVEL [l] TYPE FOO)", "position 48 (clause LEVEL [l]): expected a level type"},
      {u"CREATE CUBE [c] ( DIMENSION [d],LEVEL [l]", "found the end of the text"},
      {u"CREATE CUBE [c] ( PROPERTY [p] TYPE Regular)", "position 19 (clause CREATE CUBE): PROPERTY outside a level"},
      {u"CREATE CUBE [c] ( LEVEL [l])", "LEVEL before any DIMENSION"},
      {u"CREATE CUBE [c] ( MEASURE [m] FUNCTION SUM, MEASURE [M] FUNCTION SUM)", "duplicate measure name"},
      {u"CREATE CUBE [c] ( MEASURE [m] FUNCTION SUM,COMMAND (CREATE MEMBER [c].Measures.[M] AS '1'))",
       "position 67 (clause COMMAND): duplicate measure name"},
      {u"CREATE CUBE [c] ( DIMENSION [d],LEVEL [l],LEVEL [a] TYPE ALL)", "the ALL level must be the dimension's first level"},
      {u"CREATE CUBE [c] ( DIMENSION [d", "position 29 (clause CREATE CUBE): missing ']'"},
      {u"CREATE CUBE [c] ( MEASURE [m] FUNCTION AVG)", "(clause MEASURE [m]): expected SUM, COUNT, MIN or MAX, found 'AVG'"},
      {u"CREATE CUBE [c] ( MEASURE [m] FORMAT '0)", "missing closing quotation mark"},
      {u"CREATE CUBE [c] ( DIMENSION [d] TYPE TIME) extra", "unexpected text after the closing ')'"},
      {u"CREATE TABLE [c] ()", "position 8 (clause CREATE CUBE): expected CUBE, found 'TABLE'"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(ToUtf8(row.text));
    try {
      ParseCreateCube(row.text);
      ADD_FAILURE() << "no error";
    } catch (const CubeError& error) {
      EXPECT_NE(std::string(error.what()).find(row.expected), std::string::npos) << error.what();
      EXPECT_EQ(std::string(error.what()).rfind("CREATE CUBE error at position ", 0), 0u) << error.what();
    }
  }
}

TEST(CubeDdl, InsertIntoErrors) {
  struct Case {
    std::u16string text;
    std::string expected;
  };
  const Case cases[] = {
      {u"INSERT INTO [c]([d].[l],Measures.[m]) SELECT Cube.[a] FROM [cube.txt] as Cube",
       "has 2 targets but the SELECT list has 1 columns"},
      {u"INSERT INTO [c]([d].[l]) SELECT Cube.[a] [cube.txt]", "(clause FROM): expected FROM"},
      {u"INSERT INTO [c]() SELECT a FROM [t]", "position 17 (clause INSERT INTO): expected a target"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(ToUtf8(row.text));
    try {
      ParseInsertInto(row.text);
      ADD_FAILURE() << "no error";
    } catch (const CubeError& error) {
      EXPECT_NE(std::string(error.what()).find(row.expected), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace pelmaris::olap
