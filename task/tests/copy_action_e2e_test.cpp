// A copy action of a task on a FoodMart dashboard, run by the task program with no display:
// the dashboard program's task mode copies the page and the run log tells so.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/tests/foodmart_cube.h"
#include "task/CCopyReportAction.h"
#include "task/CTaskActions.h"
#include "task/tests/slurp.h"

namespace {

namespace fs = std::filesystem;

TEST(CopyActionE2E, TheDashboardsPageIsCopiedAndLogged) {
  const CString cube = FoodMartCubePath();
  ASSERT_FALSE(cube.IsEmpty()) << "the FoodMart cube could not be built";
  char pattern[] = "/tmp/pelmaris-taskcopy-XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  fs::create_directories(dir / "out");

  CDashboardDoc doc;
  doc.DeleteContents();
  auto report = std::make_unique<CMyReport>();
  report->SetValue(IDS_REPORT_TYPE, u"Table Report");
  report->SetValue(IDS_NAME, u"Sales table");
  report->SetValue(IDS_CUBE_PATH, cube);
  report->SetValue(IDS_MDX_QUERY,
                   u"SELECT {[Measures].[Unit Sales]} ON COLUMNS, {[Product].[All Product].Children} ON ROWS FROM [sales]");
  report->SetValue(IDS_POSITION, u"main_row1");
  report->RefreshProperties();
  doc.m_arrReports.Add(std::move(report));
  const CString dashboard = CString((dir / "sales.dashboard").string());
  ASSERT_TRUE(doc.OnSaveDocument(dashboard));

  CTaskActions actions;
  auto copy = std::make_unique<CCopyReportAction>();
  copy->target = dashboard;
  const CString copy_path = CString((dir / "out" / "sales.htm").string());
  copy->destFile = copy_path;
  actions.Add(std::move(copy));
  const CString task_file = CString((dir / "Copy.task").string());
  SaveTaskFile(task_file, actions);

  pelmaris::core::ProcessOptions options;
  options.argv = {CString(std::string(PELMARIS_BIN_DIR) + "/task"), task_file};
  options.environment = {{u"DISPLAY", u""}, {u"WAYLAND_DISPLAY", u""}};
  options.stdout_file = CString((dir / "stdout.txt").string());
  options.stderr_to_stdout = true;
  pelmaris::core::Process task;
  ASSERT_TRUE(task.Start(options));
  EXPECT_EQ(task.Wait(), 0) << Slurp(dir / "stdout.txt");

  std::string log;
  for (const auto& entry : fs::directory_iterator(dir / "data" / "Pelmaris" / "Logs" / "Copy")) {
    if (entry.path().extension() == ".txt") log = Slurp(entry.path());
  }
  EXPECT_NE(log.find("Copying report: " + dashboard.ToUtf8() + "\r\n"), std::string::npos) << log;
  // The dashboard program writes what it copied where into the run's log.
  const size_t copied = log.find("Copied to \"" + copy_path.ToUtf8() + "\"\r\n");
  EXPECT_NE(copied, std::string::npos) << log;
  EXPECT_LT(copied, log.find("Exit Code 0\r\n")) << log;
  const std::string page = Slurp(dir / "out" / "sales.htm");
  EXPECT_NE(page.find("Non-Consumable"), std::string::npos) << page.substr(0, 400);  // a row of the report
  fs::remove_all(dir);
}

}  // namespace
