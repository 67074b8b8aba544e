// transform_bench [values]: a chain of Replace, Replace, Extract, Convert to NUMBER and ranges
// run over that many distinct values (default 100,000) by our script host, against the same
// loop in python3, in turns (target at most 1x); the mapping dialog taking the values (target
// < 1 s); a preview refresh of 101 values, host start included (target < 50 ms), beside the
// host's start alone on an empty script, the two in turns.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/bench_support.h"
#include "designer/model/ScriptHost.h"
#include "designer/model/TransformationGroupConvertToNumber.h"
#include "designer/model/TransformationGroupExtractOrRemove.h"
#include "designer/model/TransformationGroupRanges.h"
#include "designer/model/TransformationGroupReplace.h"
#include "designer/transform/OneToOneMappingDlg.h"
#include "designer/transform/TransformFieldDlg.h"
#include "platform/core/process.h"

namespace {

using pelmaris::bench::BestOfInTurns;
using pelmaris::bench::Clock;
using pelmaris::bench::MillisecondsSince;

// The same chain in python3: the values file in, one result a line out.
constexpr const char* kPythonChain = R"(
import sys
text = open(sys.argv[1], 'rb').read().decode('utf-16-le')
out = []
for line in text.split('\r\n')[:-1]:
    a = line.replace('$', '').replace('K', '000')
    pos = a.rfind(' - ')
    a = a[:pos] if pos >= 0 else ''
    try:
        n = float(''.join(c for c in a if c.isdigit() or c in '-.'))
        band = 'More than 150000' if n >= 150000 else '%d-%d' % (int(n // 50000) * 50000, int(n // 50000) * 50000 + 50000)
    except ValueError:
        band = line
    out.append(band)
open(sys.argv[2], 'w', encoding='utf-16-le').write('\r\n'.join(out) + '\r\n')
)";

void WriteValues(const std::filesystem::path& path, long values) {
  std::u16string text;
  pelmaris::bench::Random random(5);
  for (long value = 0; value < values; ++value) {
    const long low = 10 + random.Next() % 140;
    const std::string line = "$" + std::to_string(low) + "K - $" + std::to_string(low + 20) + "K " + std::to_string(value);
    text += std::u16string(line.begin(), line.end()) + u"\r\n";
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(text.data()), static_cast<std::streamsize>(text.size() * 2));
}

void AddChain(CField& field) {
  for (const auto& [find, replacement] : {std::pair{u"$", u""}, std::pair{u"K", u"000"}}) {
    auto replace = std::make_unique<CTransformationGroupReplace>();
    replace->m_strFind = find;
    replace->m_strReplacement = replacement;
    field.AddTransformation(std::move(replace));
  }
  auto extract = std::make_unique<CTransformationGroupExtractOrRemove>();
  extract->m_bExtract = false;
  extract->m_bFromLeft = false;
  extract->m_bByCount = false;
  extract->m_strDelimiter = u" - ";
  extract->m_bIncludeDelimiter = true;
  field.AddTransformation(std::move(extract));
  auto number = std::make_unique<CTransformationGroupConvertToNumber>();
  number->m_strDecimalSymbol = u".";
  field.AddTransformation(std::move(number));
  auto ranges = std::make_unique<CTransformationGroupRanges>();
  for (int low = 0; low <= 150000; low += 50000) {
    auto range = std::make_unique<CRange>();
    range->m_dLowerBound = low;
    range->m_bLowerIncluded = true;
    range->m_nBoundsPresent = kRangeLowerBound;
    if (low < 150000) {
      range->m_dUpperBound = low + 50000;
      range->m_nBoundsPresent |= kRangeUpperBound;
      range->m_strLabel = CString(std::to_string(low) + "-" + std::to_string(low + 50000));
    } else {
      range->m_strLabel = u"More than 150000";
    }
    ranges->m_arrRanges.Add(std::move(range));
  }
  field.AddTransformation(std::move(ranges));
}

// Runs of the one-to-one chain on each side: on a busy machine the best of three moved the ratio
// between 0.75 and 1.34 from one benchmark run to the next.
constexpr int kOneToOneRounds = 7;

// Runs the program to its end; false when it cannot start or fails.
bool RunToEnd(std::vector<CString> argv) {
  pelmaris::core::ProcessOptions options;
  options.argv = std::move(argv);
  pelmaris::core::Process process;
  return process.Start(options) && process.Wait() == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const long values = argc > 1 ? std::atol(argv[1]) : 100000;
  const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe").parent_path();
  SetScriptHostPath(CString((self / "cscript").string()));
  pelmaris::bench::ScratchFolder folder("transform_bench");
  const auto values_file = folder.Path() / "values.txt";
  WriteValues(values_file, values);

  CTransformFieldDlg dialog(nullptr);
  dialog.m_strWorkFolder = CString(folder.Path().string());
  dialog.m_strSourceDataFile = CString(values_file.string());
  AddChain(dialog.m_field);
  dialog.RefreshPreview();  // warms the file cache
  std::ofstream(folder.Path() / "empty.vbs").close();
  const auto [preview_ms, host_start_ms] = BestOfInTurns(
      10, [&] { dialog.RefreshPreview(); },
      [&] { RunToEnd({GetScriptHostPath(), u"//nologo", CString((folder.Path() / "empty.vbs").string())}); });

  std::ofstream(folder.Path() / "chain.py") << kPythonChain;
  bool python_ran = true;
  // Each side is a program of its own: beside the wall clock, its CPU time, which the other
  // programs of a busy machine do not stretch.
  double host_cpu_ms = 1e300, python_cpu_ms = 1e300;
  auto cpu_of = [](double& best, auto&& run) {
    const double before = pelmaris::bench::ChildrenCpuMilliseconds();
    run();
    best = std::min(best, pelmaris::bench::ChildrenCpuMilliseconds() - before);
  };
  const auto [host_ms, python_ms] = BestOfInTurns(
      kOneToOneRounds, [&] { cpu_of(host_cpu_ms, [&] { dialog.WritePreviewScript(-1, u"onetoone", true); }); },
      [&] {
        cpu_of(python_cpu_ms, [&] {
          python_ran &= RunToEnd({u"/usr/bin/python3", CString((folder.Path() / "chain.py").string()),
                                  CString(values_file.string()), CString((folder.Path() / "python_out.txt").string())});
        });
      });

  COneToOneMappingDlg mapping;
  mapping.m_strValuesFile = CString(values_file.string());
  auto start = Clock::now();
  mapping.OnInitDialog();
  const double mapping_ms = MillisecondsSince(start);

  if (python_ran) {
    std::printf("onetoone run, %ld values: %.0f ms; python3 %.0f ms; ratio %.2f (target <= 1); CPU time %.0f ms and %.0f ms, "
                "ratio %.2f; best of %d in turns\n",
                values, host_ms, python_ms, host_ms / python_ms, host_cpu_ms, python_cpu_ms, host_cpu_ms / python_cpu_ms,
                kOneToOneRounds);
  } else {
    std::printf("onetoone run, %ld values: %.0f ms; python3 did not run\n", values, host_ms);
  }
  std::printf("mapping dialog, %zu values: %.1f ms (target < 1000 ms)\n", mapping.GetValues().size(), mapping_ms);
  std::printf("preview refresh, %zu rows: %.1f ms (target < 50 ms); the script host's start alone %.1f ms; best of 10 in turns\n",
              dialog.GetPreviewRows().size(), preview_ms, host_start_ms);
  return 0;
}
