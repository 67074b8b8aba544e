// The dashboard designer's window on a dashboard of 60 reports. Times, under a display
// (xvfb-run): the program's start until its window is shown and painted (median of the runs),
// and a selection in the report tree until the property grid is filled and painted, against a
// plain wxPropertyGrid filled with the same number of text items in the same run.
//
//   dashboard_grid_bench [runs]
//
// Target: selection to filled grid under 50 ms (the median over all reports).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/propgrid/propgrid.h>
#include <wx/sizer.h>

#include "bench/common/bench_support.h"
#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/resources/DashboardStrings.h"
#include "dashboard/shell/ui/DashboardApp.h"
#include "dashboard/shell/ui/DashboardView.h"
#include "dashboard/shell/ui/WindowedDashboardServices.h"
#include "platform/ui/win_app_ex.h"

namespace {

using pelmaris::bench::Clock;
using pelmaris::bench::Median;
using pelmaris::bench::MillisecondsSince;

constexpr int kReports = 60;
constexpr UINT kTypes[] = {IDS_TABLE_REPORT, IDS_PIE_REPORT, IDS_COLUMN_REPORT, IDS_BAR_REPORT, IDS_LINE_REPORT};

class BenchApp : public pelmaris::ui::CWinAppEx {
 public:
  bool InitInstance() override { return true; }
};

bool WriteDashboard(const CString& path) {
  CDashboardDoc doc;
  doc.OnNewDocument();
  for (int report_idx = 0; report_idx < kReports; ++report_idx) {
    auto report = std::make_unique<CMyReport>();
    report->SetValue(IDS_REPORT_TYPE, LoadDashboardString(kTypes[report_idx % std::size(kTypes)]));
    report->SetValue(IDS_NAME, CString(("Report " + std::to_string(report_idx + 1)).c_str()));
    report->RefreshProperties();
    doc.m_arrReports.Add(std::move(report));
  }
  return doc.OnSaveDocument(path);
}

// The milliseconds the program prints with the start-up probe on; negative when none.
double StartupMilliseconds(const std::filesystem::path& home, const CString& path) {
  const std::string line = "PELMARIS_STARTUP_PROBE=1 XDG_CONFIG_HOME='" + (home / "config").string() + "' XDG_DATA_HOME='" +
                           (home / "data").string() + "' XDG_CACHE_HOME='" + (home / "cache").string() + "' timeout 120 " +
                           DASHBOARD_PATH + " '" + path.ToUtf8() + "' 2>/dev/null";
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return -1;
  double ms = -1;
  if (std::fscanf(pipe, "%lf", &ms) != 1) ms = -1;
  pclose(pipe);
  return ms;
}

// Every report selected in turn, each timed until the grid has painted; returns the median and
// stores the number of grid items per report.
double SelectionMilliseconds(CDashboardView& view, CDashboardDoc& doc, std::vector<size_t>& item_counts) {
  std::vector<double> times;
  CMyTreeCtrl& tree = view.GetTree();
  wxPropertyGrid& grid = *view.GetPropertyGrid().GetGrid();
  wxTreeItemIdValue cookie;
  for (wxTreeItemId item = tree.GetFirstChild(tree.GetRootItem(), cookie); item.IsOk();
       item = tree.GetNextChild(tree.GetRootItem(), cookie)) {
    const auto start = Clock::now();
    tree.SelectItem(item);
    grid.Update();
    times.push_back(MillisecondsSince(start));
    size_t count = 0;
    for (auto it = grid.GetIterator(wxPG_ITERATE_DEFAULT); !it.AtEnd(); ++it) ++count;
    item_counts.push_back(count);
  }
  if (doc.m_pShownItem == &doc.m_dashboard) std::fprintf(stderr, "the selection did not reach the reports\n");
  return Median(times);
}

double PlainGridMilliseconds(wxPropertyGrid& grid, const std::vector<size_t>& item_counts) {
  std::vector<double> times;
  for (const size_t count : item_counts) {
    const auto start = Clock::now();
    grid.Freeze();
    grid.Clear();
    for (size_t item_idx = 0; item_idx < count; ++item_idx) {
      const wxString name = wxString::Format("Item %zu", item_idx);
      grid.Append(new wxStringProperty(name, name, "value"));
    }
    grid.Thaw();
    grid.Update();
    times.push_back(MillisecondsSince(start));
  }
  return Median(times);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "run under a display (xvfb-run)\n");
    return 1;
  }
  pelmaris::bench::ScratchFolder folder("dashboard_grid_bench");
  const CString path((folder.Path() / "sixty.dashboard").string());
  if (!WriteDashboard(path)) return 1;

  std::vector<double> startups;
  for (int run = 0; run < runs; ++run) startups.push_back(StartupMilliseconds(folder.Path(), path));
  std::printf("start-up to first paint, %d reports: %.0f ms (median of %d)\n", kReports, Median(startups), runs);

  wxApp::SetInstance(new BenchApp);
  int wx_argc = 1;
  if (!wxEntryStart(wx_argc, argv) || !wxTheApp->CallOnInit()) return 1;
  InstallDashboardWindows();
  CDashboardServices services;
  FillWindowedDashboardServices(services);
  CDashboardDoc doc;
  doc.SetServices(services);
  if (!doc.OnOpenDocument(path)) return 1;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "dashboard_grid_bench", wxDefaultPosition, wxSize(900, 900));
  auto* view = new CDashboardView(frame, &doc);
  auto* plain = new wxPropertyGrid(frame, wxID_ANY);
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(view, 1, wxEXPAND);
  sizer->Add(plain, 1, wxEXPAND);
  frame->SetSizer(sizer);
  frame->Show();
  frame->Layout();
  view->OnUpdate(nullptr, 0, nullptr);
  // The window manager's frame extents arrive after the first map and briefly shrink the frame
  // to its decorations: the times are taken once the view has kept its half for 200 ms.
  const auto shown = Clock::now();
  for (int settled = 0; settled < 20 && MillisecondsSince(shown) < 5000;) {
    wxMilliSleep(10);
    wxTheApp->Yield();
    settled = view->GetSize().x >= frame->GetClientSize().x / 2 - 1 && view->GetSize().x > 100 ? settled + 1 : 0;
  }

  std::vector<double> ours, peer;
  std::vector<size_t> item_counts;
  for (int run = 0; run < runs; ++run) {
    item_counts.clear();
    ours.push_back(SelectionMilliseconds(*view, doc, item_counts));
    peer.push_back(PlainGridMilliseconds(*plain, item_counts));
  }
  // Without a report to select there is no time, not a fast one.
  if (item_counts.empty()) {
    std::fprintf(stderr, "the tree shows no reports\n");
    return 1;
  }
  std::printf("tree selection to filled grid: %.2f ms (target < 50); plain wxPropertyGrid, %zu to %zu text items: %.2f ms\n",
              Median(ours), *std::min_element(item_counts.begin(), item_counts.end()),
              *std::max_element(item_counts.begin(), item_counts.end()), Median(peer));
  frame->Destroy();
  wxTheApp->Yield();
  wxEntryCleanup();
  return 0;
}
