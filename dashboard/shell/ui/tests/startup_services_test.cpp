// The dashboard started as a user starts it: the windowed start fills every service and gives
// them to its document, the file dialog among them through the real chooser; the unattended
// task mode fills none, publishes without them, and a call there names the missing service.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/engine/TaskValues.h"
#include "dashboard/shell/MyCommandLineInfo.h"
#include "dashboard/shell/TaskMode.h"
#include "dashboard/shell/ui/DashboardApp.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/core/ui_services.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"

namespace {

namespace fs = std::filesystem;
namespace ui_testing = pelmaris::ui::testing;

CMyCommandLineInfo CommandLine(const std::vector<CString>& arguments) {
  CMyCommandLineInfo info;
  ParseCommandLine(info, arguments);
  return info;
}

CString SaveNewDashboard(const fs::path& path) {
  CDashboardDoc doc;
  EXPECT_TRUE(doc.OnNewDocument());
  EXPECT_TRUE(doc.OnSaveDocument(CString(path.string())));
  return CString(path.string());
}

void WriteTaskFile(const CString& path, const TaskMap& task) {
  CFile file(path, CFile::modeCreate | CFile::modeWrite);
  CArchive ar(&file, CArchive::store);
  ar << static_cast<std::int32_t>(task.GetCount());
  for (const auto& [key, value] : task) ar << key << value;
  ar.Close();
}

TEST(DashboardStartupServices, TheWindowedStartFillsEveryServiceForItsDocument) {
  const fs::path home = fs::path(ui_testing::TestHome()) / "windowed";
  fs::create_directories(home);
  const CString path = SaveNewDashboard(home / "start.dashboard");
  auto* app = new CDashboardApp(CommandLine({path}));  // wx owns the running application
  wxApp::SetInstance(app);
  app->SetExitOnFrameDelete(false);
  app->GetUiServices().SetTestMode(true);
  ASSERT_TRUE(app->CallOnInit());
  EXPECT_EQ(app->GetServices().Missing(), std::vector<std::string>{});
  auto* doc = static_cast<CDashboardDoc*>(app->GetDocTemplate()->GetDocument());
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetPathName(), path);
  EXPECT_EQ(&doc->GetServices(), &app->GetServices());
  ui_testing::Pump(200);

  // The project chooser is the windowed open-file dialog, over the main frame.
  const std::string project = (home / "sales.cubproj").string();
  app->GetUiServices().QueueFileAnswer(wxString::FromUTF8(project));
  const std::optional<CString> chosen = doc->GetServices().chooseProjectFile(CString((home / "lost.cubproj").string()));
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, CString(project));
  const auto asked = app->GetUiServices().GetFileRequests();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].open);
  EXPECT_TRUE(asked[0].wildcard.StartsWith("Cube projects (*.cubproj)|*.cubproj"));
  EXPECT_EQ(asked[0].default_name, wxString::FromUTF8((home / "lost.cubproj").string()));
}

TEST(DashboardStartupServices, TheTaskModeFillsNoneAndPublishesWithoutThem) {
  const fs::path home = fs::path(ui_testing::TestHome()) / "task_mode";
  fs::create_directories(home / "out");
  const CString dashboard = SaveNewDashboard(home / "sales.dashboard");
  const CString task_file((home / "copy.dashboardtask").string());
  TaskMap task;
  task.SetAt(u"typetask", u"copy");
  task.SetAt(u"destFile", CString((home / "out/page.htm").string()));
  WriteTaskFile(task_file, task);
  const CString log((home / "run.log").string());

  const CMyCommandLineInfo info = CommandLine({u"/task:" + task_file, u"/log:" + log, dashboard});
  ASSERT_TRUE(info.m_bTask);
  CTaskModeRun run(info);
  const int code = run.Run();
  // The run logs through the headless services; the binary's windowed ones come back.
  pelmaris::core::UiServices::SetCurrent(&pelmaris::ui::CWinAppEx::Get()->GetUiServices());
  EXPECT_EQ(code, kTaskSucceeded);
  EXPECT_TRUE(fs::exists(home / "out/page.htm"));

  const std::vector<std::string> every_service{"chooseProjectFile",  "interactiveWaitRunner", "interactiveWorkRunner", "hasReportRecord",
                                               "reportRecord",       "fillApplyStyleMenu",    "hasPaletteRecord",      "paletteRecord",
                                               "putPaletteRecord",   "chooseColor",           "editMdxQuery",          "editHtmlTemplate"};
  EXPECT_EQ(run.GetServices().Missing(), every_service);
  EXPECT_EQ(&run.GetDocument().GetServices(), &run.GetServices());
  try {
    run.GetDocument().GetServices().chooseProjectFile(u"/somewhere/sales.cubproj");
    ADD_FAILURE() << "no error";
  } catch (const pelmaris::core::MissingService& error) {
    EXPECT_NE(std::string(error.what()).find("\"chooseProjectFile\""), std::string::npos) << error.what();
  }
}

}  // namespace
