/*
 * Runs the input as an MDX query against one small sample cube. The first call parses the two
 * statements below, feeds them the sample rows, writes a cube file and opens it; later calls share
 * that read-only cube. Only the query text differs between runs, so a result does not depend on
 * earlier inputs.
 */
#include <filesystem>
#include <string>
#include <unistd.h>

#include "fuzz/fuzz_targets.h"
#include "platform/olap/cube_builder.h"
#include "platform/olap/cube_ddl.h"
#include "platform/olap/cube_file.h"
#include "platform/olap/mdx/execute_query.h"

namespace pelmaris::fuzz {
namespace {

// Two dimensions with an All level, a time dimension, stored and calculated measures: enough
// for every function to find members, levels and values.
constexpr const char16_t* kCreateCube =
    u"CREATE CUBE [Sales] ( DIMENSION [Store],LEVEL [All Store] TYPE ALL ,LEVEL [Country] ,LEVEL [City] "
    u"OPTIONS(SORTBYNAME),DIMENSION [Time] TYPE TIME,LEVEL [All Time] TYPE ALL ,LEVEL [Year] TYPE YEAR "
    u"OPTIONS(SORTBYKEY),LEVEL [Month] TYPE MONTH,MEASURE [Units] FUNCTION SUM FORMAT '#,##0' TYPE DBTYPE_R8,"
    u"MEASURE [Orders] FUNCTION COUNT FORMAT '#,##0' TYPE DBTYPE_I4,MEASURE [Top] FUNCTION MAX TYPE DBTYPE_R8,"
    u"COMMAND (CREATE MEMBER [Sales].Measures.[Average] AS '[Measures].[Units]/[Measures].[Orders]', "
    u"FORMAT_STRING = '0.00'))";
// Seven targets draw on five columns: column e feeds all three stored measures.
constexpr const char16_t* kInsertInto =
    u"INSERT INTO [Sales]([Store].[Country],[Store].[City],[Time].[Year],[Time].[Month],Measures.[Units],"
    u"Measures.[Orders],Measures.[Top]) SELECT Cube.[a],Cube.[b],Cube.[c],Cube.[d],Cube.[e],Cube.[e],Cube.[e] "
    u"FROM [cube.txt] as Cube";

class SampleRows : public olap::CubeRowSource {
 public:
  const std::vector<std::u16string>& ColumnNames() const override { return columns_; }
  // The views point at static literals, so they stay valid after the next call. At the end it
  // returns false and leaves fields as they were.
  bool Next(std::vector<std::u16string_view>& fields) override {
    if (next_ == std::size(kRows)) return false;
    fields.assign(std::begin(kRows[next_]), std::end(kRows[next_]));
    ++next_;
    return true;
  }

 private:
  // Seattle's two rows, 10 and -3, give Units 7, Orders 2 and Top 10, hence an Average of 3.5.
  static constexpr const char16_t* kRows[][5] = {
      {u"USA", u"Seattle", u"1997", u"1", u"10"},   {u"USA", u"Portland", u"1997", u"2", u"4.5"},
      {u"USA", u"Seattle", u"1998", u"1", u"-3"},   {u"Mexico", u"Merida", u"1998", u"12", u"7"},
      {u"Canada", u"Victoria", u"1997", u"6", u""}, {u"Mexico", u"Merida", u"1997", u"1", u"2"},
  };
  std::vector<std::u16string> columns_{u"a", u"b", u"c", u"d", u"e"};
  std::size_t next_ = 0;
};

std::shared_ptr<const olap::Cube> SampleCube() {
  // A static initializer runs once, even with several threads; if it throws, the next call tries
  // again.
  static const std::shared_ptr<const olap::Cube> cube = [] {
    // The process id keeps fuzzers running side by side from overwriting each other's file.
    const auto path =
        std::filesystem::temp_directory_path() / ("pelmaris_fuzz_mdx_" + std::to_string(::getpid()) + ".cub");
    SampleRows rows;
    olap::WriteCubeFile(
        olap::BuildCubeContent(olap::ParseCreateCube(kCreateCube), olap::ParseInsertInto(kInsertInto), rows), path);
    auto opened = olap::Cube::Open(path);
    std::filesystem::remove(path);  // the open cube keeps its mapping
    return opened;
  }();
  return cube;
}

}  // namespace

void FuzzMdx(Input input) {
  // Outside the try, so a failure to build the sample cube escapes instead of passing for a bad
  // query.
  const auto cube = SampleCube();
  try {
    // The view carries its length: the input has no terminator and may hold NUL bytes.
    olap::mdx::ExecuteQuery(*cube, std::string_view(reinterpret_cast<const char*>(input.data()), input.size()),
                            olap::mdx::NumberSymbols{});
  } catch (const olap::CubeError&) {
    // Syntax errors, unknown names and results that are too large.
  }
}

}  // namespace pelmaris::fuzz
