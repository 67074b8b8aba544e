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

// Opening checks the metadata; the query reads the fact columns, which are checked on
// first use.
void FuzzCubeFile(Input input) {
  static const auto path =
      std::filesystem::temp_directory_path() / ("pelmaris_fuzz_cube_" + std::to_string(::getpid()) + ".cub");
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
  }
  try {
    const auto cube = olap::Cube::Open(path);
    std::string query = "SELECT {[Measures].Members} ON 0";
    if (cube->DimensionCount() > 0) {
      query += ", {" + CString(cube->GetDimension(0).UniqueName()).ToUtf8() + ".Members} ON 1";
    }
    olap::mdx::ExecuteQuery(*cube, query + " FROM " + olap::mdx::BracketName(CString(cube->Name())).ToUtf8(), olap::mdx::NumberSymbols{});
  } catch (const olap::CubeError&) {
    // A damaged file, or names the query cannot reach.
  }
  std::filesystem::remove(path);
}

}  // namespace pelmaris::fuzz
