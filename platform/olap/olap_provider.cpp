#include "platform/olap/olap_provider.h"

#include <mutex>

#include "platform/data/data_error.h"
#include "platform/data/text_provider.h"
#include "platform/olap/cube_builder.h"
#include "platform/olap/olap_text.h"
#include "platform/olap/text_table_source.h"

namespace pelmaris::olap {

namespace {

std::mutex executor_mutex;
MdxRowsetExecutor mdx_executor;
CalculatedMemberCheck member_check;

MdxRowsetExecutor CurrentMdxExecutor() {
  std::lock_guard lock(executor_mutex);
  return mdx_executor;
}

CalculatedMemberCheck CurrentMemberCheck() {
  std::lock_guard lock(executor_mutex);
  return member_check;
}

// Each calculated member of a new cube is checked as a browser's queries would use it: a
// formula naming what the cube does not have fails the build, not a later query.
void CheckCalculatedMembers(const std::filesystem::path& written) {
  const CalculatedMemberCheck check = CurrentMemberCheck();
  if (!check) return;  // a program without MDX cannot tell
  const std::shared_ptr<const Cube> cube = Cube::Open(written);
  for (const CalculatedMember& member : cube->CalculatedMembers()) {
    try {
      check(*cube, member);
    } catch (const CubeError& error) {
      throw CubeError("The calculated member " + ToUtf8(Bracket(member.name)) + " cannot be computed: " + error.what());
    }
  }
}

std::unique_ptr<data::ProviderSession> OpenOlapSession(const data::ConnectionString& settings, const std::u16string&,
                                                       const std::u16string&) {
  try {
    return std::make_unique<OlapSession>(OpenOlapConnection(OlapConnectionSettings::From(settings), OpenTextSource));
  } catch (const CubeError& error) {
    data::ThrowDataError(FromUtf8(error.what()));  // the data layer's callers expect its error type
  }
}

}  // namespace

OlapConnectionSettings OlapConnectionSettings::From(const data::ConnectionString& settings) {
  OlapConnectionSettings out;
  out.data_source = data::DataSourcePath(settings.GetOr(u"Data Source"));
  out.source_dsn = settings.GetOr(u"SOURCE_DSN");
  out.create_cube = settings.GetOr(u"CreateCube");
  out.insert_into = settings.GetOr(u"InsertInto");
  return out;
}

const std::filesystem::path& OlapConnectionSettings::CubeFile() const {
  if (data_source.empty()) throw CubeError("The connection names no cube file (DATA SOURCE).");
  return data_source;
}

std::shared_ptr<const Cube> OpenOlapConnection(const OlapConnectionSettings& settings, const RowSourceOpener& opener) {
  const std::filesystem::path& cube_file = settings.CubeFile();
  bool builds = !settings.create_cube.empty() || !settings.insert_into.empty();
  if (builds) {
    if (settings.create_cube.empty() || settings.insert_into.empty()) {
      throw CubeError("Building a cube needs both CreateCube and InsertInto.");
    }
    BuildCubeFile(settings.create_cube, settings.insert_into, settings.source_dsn, opener, cube_file,
                  CheckCalculatedMembers);
  }
  return Cube::Open(cube_file);
}

std::shared_ptr<const Cube> OpenCubeOfConnection(std::u16string_view connection_string) {
  return Cube::Open(OlapConnectionSettings::From(data::ConnectionString::Parse(connection_string)).CubeFile());
}

std::unique_ptr<data::RowSource> OlapSession::Execute(const std::u16string& mdx) {
  const MdxRowsetExecutor executor = CurrentMdxExecutor();
  if (!executor) data::ThrowDataError(u"MDX queries are not available in this program.");
  try {
    return executor(cube_, mdx);
  } catch (const CubeError& error) {
    data::ThrowDataError(FromUtf8(error.what()));
  }
}

std::unique_ptr<data::RowSource> OlapSession::OpenSchema(int, const std::vector<core::Variant>&) {
  data::ThrowDataError(u"Schema rowsets are not supported by the OLAP provider; use ADOMD.Catalog.");
}

void SetMdxRowsetExecutor(MdxRowsetExecutor executor) {
  std::lock_guard lock(executor_mutex);
  mdx_executor = std::move(executor);
}

void SetCalculatedMemberCheck(CalculatedMemberCheck check) {
  std::lock_guard lock(executor_mutex);
  member_check = std::move(check);
}

void RegisterOlapProvider() {
  data::RegisterProvider(u"MSOLAP", OpenOlapSession);
  data::RegisterProvider(u"MSOLAP.2", OpenOlapSession);
}

}  // namespace pelmaris::olap
