#pragma once
// The MSOLAP provider of the data layer: a connection to a local cube file.
//
// "PROVIDER=MSOLAP.2; DATA SOURCE=<cube file>" opens the cube. With CreateCube and InsertInto
// (and SOURCE_DSN, the nested connection string of the rows' source) opening first builds the
// cube file; it replaces the old file only when the build succeeded.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/data/connection_string.h"
#include "platform/data/provider.h"
#include "platform/data/row_source.h"
#include "platform/olap/cube_model.h"
#include "platform/olap/cube_row_source.h"

namespace pelmaris::olap {

struct OlapConnectionSettings {
  std::filesystem::path data_source;
  std::u16string source_dsn;
  std::u16string create_cube;
  std::u16string insert_into;

  static OlapConnectionSettings From(const data::ConnectionString& settings);
  // data_source; throws CubeError when the connection names none.
  const std::filesystem::path& CubeFile() const;
};

// Builds (when asked) and opens the cube of a connection; throws CubeError or the source's
// data error.
std::shared_ptr<const Cube> OpenOlapConnection(const OlapConnectionSettings& settings,
                                               const RowSourceOpener& opener);

// Opens the cube named by the DATA SOURCE of an MSOLAP connection string, without building.
std::shared_ptr<const Cube> OpenCubeOfConnection(std::u16string_view connection_string);

// The session behind a Connection opened with the MSOLAP provider.
class OlapSession : public data::ProviderSession {
 public:
  explicit OlapSession(std::shared_ptr<const Cube> cube) : cube_(std::move(cube)) {}
  const std::shared_ptr<const Cube>& GetCube() const { return cube_; }
  // Runs MDX through the executor the MDX engine installed.
  std::unique_ptr<data::RowSource> Execute(const std::u16string& mdx) override;
  std::unique_ptr<data::RowSource> OpenSchema(int schema, const std::vector<core::Variant>& restrictions) override;

 private:
  std::shared_ptr<const Cube> cube_;
};

// Connection.Execute of an MSOLAP connection: MDX in, the flattened rowset out. Installed by
// the MDX engine; until then Execute reports that queries are not available.
using MdxRowsetExecutor =
    std::function<std::unique_ptr<data::RowSource>(const std::shared_ptr<const Cube>& cube, std::u16string_view mdx)>;
void SetMdxRowsetExecutor(MdxRowsetExecutor executor);

// The check a build runs on each calculated member of the cube it wrote, before the file
// replaces the old one; it throws CubeError. Installed by the MDX engine; without one the
// formulas are not checked.
using CalculatedMemberCheck = std::function<void(const Cube& cube, const CalculatedMember& member)>;
void SetCalculatedMemberCheck(CalculatedMemberCheck check);

// Registers "MSOLAP" and "MSOLAP.2" with the data layer (rows of builds come from the text
// provider). Call once at start-up; calling again is harmless.
void RegisterOlapProvider();

}  // namespace pelmaris::olap
