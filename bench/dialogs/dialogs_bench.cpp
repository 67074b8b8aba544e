// dialogs_bench [values]: the time of a level dialog's OK (name checks and one script-host run
// for the syntax check; target under 50 ms) and of reading and sorting a distinct-values file
// of that many lines for the picker (default 100,000; target under 1 s).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/common/bench_support.h"
#include "designer/model/ScriptHost.h"
#include "designer/shell/DimensionLevelDlg.h"
#include "designer/shell/FilterDistinctValuesDlg.h"
#include "platform/core/program_folder.h"

namespace {

using pelmaris::bench::Clock;
using pelmaris::bench::MillisecondsSince;

double LevelDialogOk() {
  CTarnwickDoc doc;
  doc.OnNewDocument();
  CQuery* query = doc.GetCurrentQuery();
  auto table = std::make_unique<CTable>();
  table->m_strDisplayName = u"Sales";
  CTable* sales = query->m_arrTables[query->AddTable(std::move(table))];
  sales->AddField(std::make_unique<CField>(u"Region", kAdVarChar, CString(), sales));
  auto dimension = std::make_unique<CDimension>(&doc, u"Store", kDimensionStandard);
  CDimension* store = doc.m_arrDimensions[doc.m_arrDimensions.Add(std::move(dimension))];
  CLevel* level = store->m_arrLevels[store->AddLevel(std::make_unique<CLevel>(store, u"Region", u"REGULAR"))];
  CDimensionLevelDlg dialog(&doc, level, store);
  dialog.m_name = u"Region";
  dialog.m_expression = u"Left({Sales}.{Region}, 3) & \"-\"";
  const auto start = Clock::now();
  const bool closed = dialog.OnOK();
  const double ms = MillisecondsSince(start);
  if (!closed) std::fprintf(stderr, "the level dialog refused its OK\n");
  return ms;
}

double OpenPicker(const std::filesystem::path& folder, long values) {
  const auto path = folder / "distinctvalues.log";
  std::string bytes;
  pelmaris::bench::Random random(11);
  for (long value = 0; value < values; ++value) {
    const std::string text = "Value " + std::to_string(random.Next()) + "\r\n";
    for (const char ch : text) {
      bytes.push_back(ch);
      bytes.push_back('\0');
    }
  }
  std::ofstream(path, std::ios::binary) << bytes;
  CFilterDistinctValuesDlg picker(true, CString(path.string()));
  const auto start = Clock::now();
  picker.OnInitDialog();
  const double ms = MillisecondsSince(start);
  if (static_cast<long>(picker.GetValues().size()) != values) std::fprintf(stderr, "the picker lost values\n");
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const long values = argc > 1 ? std::atol(argv[1]) : 100000;
  const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe").parent_path();
  pelmaris::core::SetScriptHostPath(CString((self / "cscript").string()));
  pelmaris::bench::ScratchFolder folder("dialogs_bench");
  LevelDialogOk();  // the first host start warms the file cache
  std::printf("level dialog OK with syntax check: %.1f ms (target < 50 ms)\n", LevelDialogOk());
  std::printf("distinct values picker, %ld values: %.1f ms (target < 1000 ms)\n", values, OpenPicker(folder.Path(), values));
  return 0;
}
