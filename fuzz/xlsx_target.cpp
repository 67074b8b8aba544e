#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "fuzz/fuzz_targets.h"
#include "platform/core/dispatch.h"
#include "platform/script/spreadsheet/xlsx_package.h"

namespace pelmaris::fuzz {
namespace {

void WriteFile(const std::filesystem::path& path, Input bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A small table of the table's own extent, as a refresh writes one.
spreadsheet::PivotGrid GridFor(const spreadsheet::PivotDefinition& definition) {
  spreadsheet::PivotGrid grid;
  grid.rows = std::min(definition.rows + 1, 3);
  grid.columns = std::min(definition.columns + 1, 3);
  grid.cells.resize(static_cast<std::size_t>(grid.rows) * grid.columns);
  for (std::size_t cell_idx = 0; cell_idx < grid.cells.size(); ++cell_idx) {
    grid.cells[cell_idx].value = core::Variant(static_cast<double>(cell_idx));
  }
  return grid;
}

}  // namespace

// An .xlsx package opened as a workbook is: its sheets and pivot table definitions read, each
// table refreshed in place, the package saved again.
void FuzzXlsx(Input input) {
  static const auto folder =
      std::filesystem::temp_directory_path() / ("pelmaris_fuzz_xlsx_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  WriteFile(folder / "in.xlsx", input);
  try {
    auto package = spreadsheet::XlsxPackage::Open((folder / "in.xlsx").string());
    for (const auto& definition : package->Definitions()) package->WriteGrid(definition, GridFor(definition));
    package->SetDefinitions(package->Definitions());
    package->SaveAs((folder / "out.xlsx").string());
  } catch (const core::DispatchError&) {
    // A package the workbook reader refuses, with its message.
  }
  std::filesystem::remove_all(folder);
}

}  // namespace pelmaris::fuzz
