#pragma once
// Entry points for fuzzing: each takes any bytes and must neither crash nor leak, whatever
// it is given. Errors the input deserves (compile errors, damaged files) are caught inside;
// anything else escaping is a finding. The libFuzzer programs and the replay of the seed
// corpora call the same functions.
#include <cstddef>
#include <cstdint>
#include <span>

namespace pelmaris::fuzz {

using Input = std::span<const std::uint8_t>;

// A VBScript program (8-bit text): compiled and run with no host objects but RegExp and
// Dictionary, so it can touch no file, program or network.
void FuzzScript(Input input);
// An MDX query run on a small cube built once.
void FuzzMdx(Input input);
// A project file loaded into a designer document and, when it loads, saved again.
void FuzzProjectFile(Input input);
// A cube file opened and queried.
void FuzzCubeFile(Input input);
// schema.ini, a NUL byte, then data.csv: read through the text provider.
void FuzzTextSource(Input input);
// Archive records read by type codes taken from the input itself.
void FuzzArchive(Input input);
// The readers of the programs' own files; each file that loads is saved again.
void FuzzDashboardFile(Input input);  // a .dashboard
void FuzzTaskFile(Input input);       // a task's action list
void FuzzFavorites(Input input);      // a cube's favorites
void FuzzWorkbookList(Input input);   // the workbooks listed for a cube
// An .xlsx package opened, its pivot tables refreshed, and saved.
void FuzzXlsx(Input input);

struct Target {
  const char* name;  // also the folder of its seed corpus
  void (*run)(Input input);
};

inline constexpr Target kTargets[] = {
    {"script", FuzzScript},         {"mdx", FuzzMdx},
    {"project_file", FuzzProjectFile}, {"cube_file", FuzzCubeFile},
    {"text_source", FuzzTextSource}, {"archive", FuzzArchive},
    {"dashboard_file", FuzzDashboardFile}, {"task_file", FuzzTaskFile},
    {"favorites", FuzzFavorites},   {"workbook_list", FuzzWorkbookList},
    {"xlsx", FuzzXlsx},
};

}  // namespace pelmaris::fuzz
