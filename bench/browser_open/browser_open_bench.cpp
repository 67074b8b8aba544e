// Opening a cube whose first dimension has 300,000 members, as the browser opens it: the
// catalog, the first layout (that dimension on the rows) and the grid's first table (query,
// page text and export lines), against the engine alone running the same query on the same
// file. Apart, and only with a display: the page's load in a web view until it has loaded.
// Runs on one core.
//
//   browser_open_bench [members]
//
// Targets: the catalog under 100 ms, whatever the members; the first table under 3 s and
// within 3x the engine's query alone; the page's load under 10 s. Times: the fastest and the
// middle of three runs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/common/bench_cube.h"
#include "bench/common/bench_support.h"
#include "bench/common/page_load.h"
#include "browser/document/PelmarisReaderDoc.h"
#include "browser/document/QueryWorker.h"
#include "browser/views/GridPage.h"
#include "platform/data/script_objects.h"
#include "platform/olap/adomd_registration.h"
#include "platform/olap/cube_model.h"

namespace {

namespace fs = std::filesystem;
using pelmaris::bench::BestOf;

struct Times {
  double min = 0;
  double median = 0;
};

// The fastest and the middle of the runs of the work, in milliseconds.
template <class Work>
Times TimesOf(int runs, Work&& work) {
  std::vector<double> each;
  for (int run = 0; run < runs; ++run) each.push_back(BestOf(1, work));
  return {*std::min_element(each.begin(), each.end()), pelmaris::bench::Median(each)};
}

constexpr std::size_t kFacts = 1'000'000;
constexpr int kRuns = 3;

}  // namespace

int main(int argc, char** argv) {
  const int members = argc > 1 ? std::atoi(argv[1]) : 300'000;
  if (members <= 0) return 2;
  pelmaris::bench::PinToOneCore();
  pelmaris::olap::SetAggregateThreads(1);
  const pelmaris::bench::ScratchFolder scratch("browser_open_bench");
  const fs::path& folder = scratch.Path();
  ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  pelmaris::data::RegisterScriptObjects();
  pelmaris::olap::RegisterScriptObjects();

  const pelmaris::bench::BenchCube cube = pelmaris::bench::MakeBenchCube(
      {{u"Customer", {u"Customer"}, {members}}, {u"Time", {u"Year", u"Month"}, {3, 12}}}, kFacts);
  const fs::path path = folder / "large.cub";
  pelmaris::olap::WriteCubeFile(cube.content, path);
  std::printf("Browser open benchmark: %d customers, %zu facts, %ju KB file, one core\n", members, kFacts,
              static_cast<std::uintmax_t>(fs::file_size(path) / 1024));

  CBrowserServices services;
  FillHeadlessBrowserServices(services);
  const CString cube_path(path.string());
  const Times catalog = TimesOf(kRuns, [&] {
    CPelmarisReaderDoc doc(services);
    if (!doc.OnOpenDocument(cube_path)) std::exit(1);
  });
  std::optional<CString> body;
  std::string body_utf8;
  CString mdx;
  const Times first_table = TimesOf(kRuns, [&] {
    CPelmarisReaderDoc doc(services);
    if (!doc.OnOpenDocument(cube_path)) std::exit(1);
    doc.SetViewType(1, false);
    body = RefreshGridPage(doc, &body_utf8);
    mdx = doc.m_strLastMdx;
  });
  if (!body) {
    std::printf("  the first table failed: %s\n", mdx.ToUtf8().c_str());
    return 1;
  }
  CPelmarisReaderDoc doc(services);
  if (!doc.OnOpenDocument(cube_path)) return 1;
  const Times engine = TimesOf(kRuns, [&] {
    if (!RunCellsetQuery(doc, mdx).Succeeded()) std::exit(1);
  });
  std::printf("  open (catalog, first layout): min %.2f ms, median %.2f ms (target < 100 ms)\n", catalog.min,
              catalog.median);
  std::printf("  first table (open, query, %d KB of page text and its UTF-8, export lines): min %.2f ms, median %.2f ms (target < 3000 ms)\n",
              body->GetLength() * 2 / 1024, first_table.min, first_table.median);
  std::printf("  peer, the engine's query alone: min %.2f ms, median %.2f ms; first table %.2fx of it (target < 3x)\n",
              engine.min, engine.median, first_table.min / engine.min);
  double set = -1;
  const double load = pelmaris::bench::PageLoadMilliseconds(argc, argv, MakeGridDocument(body_utf8, 1), 1, 120000, &set);
  if (load >= 0) {
    std::printf("  setting the page until it has loaded (apart): %.2f ms (target < 10000 ms)\n", load);
    std::printf("  the window's thread setting the page: %.2f ms\n", set);
  } else {
    std::printf("  page load not measured (no display, or not loaded in two minutes)\n");
  }
  return 0;
}
