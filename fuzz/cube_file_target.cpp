#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "fuzz/fuzz_targets.h"
#include "platform/core/cstring.h"
#include "platform/olap/cube_model.h"
#include "platform/olap/mdx/bracket_name.h"
#include "platform/olap/mdx/execute_query.h"

namespace pelmaris::fuzz {
namespace {

void Query(const olap::Cube& cube, const std::string& mdx) {
  try {
    olap::mdx::ExecuteQuery(cube, mdx, olap::mdx::NumberSymbols{});
  } catch (const olap::CubeError&) {
    // A damaged fact column, or names the query cannot reach.
  }
}

// What the readers of a cube ask first: every dimension through its default member, and its
// members beside the measures (which reads the fact columns, checked on first use).
void QueryEveryDimension(const olap::Cube& cube) {
  const std::string from = " FROM " + olap::mdx::BracketName(CString(cube.Name())).ToUtf8();
  Query(cube, "SELECT" + from);
  Query(cube, "SELECT {[Measures].Members} ON 0" + from);
  for (int d = 0; d < cube.DimensionCount(); ++d) {
    const std::string dimension = CString(cube.GetDimension(d).UniqueName()).ToUtf8();
    const std::string member = dimension + ".DefaultMember";
    Query(cube, "SELECT {[Measures].Members} ON 0, {" + dimension + ".Members} ON 1" + from);
    Query(cube, "SELECT {" + member + ".Children} ON 0" + from);
    Query(cube, "SELECT DESCENDANTS(" + member + ") ON 0" + from);
    Query(cube, "SELECT {" + member + ".FirstChild} ON 0" + from);
    Query(cube, "WITH MEMBER [Measures].[Name] AS '" + dimension + ".CurrentMember.Name' SELECT {[Measures].[Name]} ON 0" +
                    from);
  }
}

}  // namespace

// Opening checks the metadata; the queries read the members and the fact columns.
void FuzzCubeFile(Input input) {
  static const auto path =
      std::filesystem::temp_directory_path() / ("pelmaris_fuzz_cube_" + std::to_string(::getpid()) + ".cub");
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
  }
  try {
    QueryEveryDimension(*olap::Cube::Open(path));
  } catch (const olap::CubeError&) {
    // A damaged file.
  }
  std::filesystem::remove(path);
}

}  // namespace pelmaris::fuzz
