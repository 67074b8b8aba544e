// The task program started as a user starts it: the windowed start provides every service of
// its dialogs, through the toolkit's own dialogs; the unattended run provides none, runs
// without a display, and a dialog that would ask is an error naming the service.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <wx/dialog.h>

#include "platform/core/process.h"
#include "platform/core/ui_services.h"
#include "platform/ui/testing/gui_test.h"
#include "task/CRebuildCubeDlg.h"
#include "task/CTaskActions.h"
#include "task/CTaskListDlg.h"
#include "task/CTaskServices.h"
#include "task/TaskDispatch.h"
#include "task/ui/CTaskWinApp.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;

TEST(TaskStartupServicesTest, WindowedStartProvidesEveryServiceThroughTheToolkitsDialogs) {
  auto* app = new CTaskWinApp(TaskJob::ShowTaskList, CString());  // wx owns the running application
  wxApp::SetInstance(app);
  app->SetExitOnFrameDelete(false);
  app->GetUiServices().SetTestMode(true);
  ASSERT_TRUE(app->CallOnInit());
  const CTaskServices& services = app->GetServices();
  EXPECT_EQ(services.Missing(), std::vector<std::string>{});
  EXPECT_EQ(pelmaris::core::UiServices::GetApplicationName(), u"Pelmaris Tasks");  // message boxes' title

  // The start's job: the task list, closed by the user.
  bool listed = false;
  ui_testing::WhenDialog("Scheduled tasks", [&listed](wxDialog* list) {
    listed = list->FindWindow(CTaskListDlg::IDC_LIST) != nullptr;
    ui_testing::PressKey(list, WXK_ESCAPE);
  });
  EXPECT_TRUE(ui_testing::PumpUntil([&listed] { return listed; }, 20000));
  ui_testing::Pump(100);

  // Browsing opens the toolkit's file dialog; Escape there is a cancelled choice.
  bool shown = false;
  ui_testing::WhenStandardDialog([&shown](wxRect screen_rect) {
    shown = true;
    ui_testing::Pump(300);
    ui_testing::PressKeyAt(screen_rect, WXK_ESCAPE);
  });
  EXPECT_EQ(services.chooseFiles(OpenChoice(kCubeProjectFilter)), std::vector<CString>{});
  EXPECT_TRUE(shown);
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(TaskStartupServicesTest, UnattendedRunProvidesNoServiceAndNeedsNoDisplay) {
  const std::string home = ui_testing::TestHome() + "/unattended";
  std::filesystem::create_directories(home);
  CTaskActions actions;
  auto command = CTaskActions::NewAction(TASK_ACTION_COMMAND);
  command->target = u"printf ran > out.txt";
  actions.Add(std::move(command));
  const CString task_file(home + "/Night.task");
  SaveTaskFile(task_file, actions);
  ASSERT_EQ(DispatchArguments({task_file}), TaskJob::RunTaskFile);

  pelmaris::core::ProcessOptions options;
  options.argv = {CString(PELMARIS_BIN_DIR "/task"), task_file};
  options.working_folder = CString(home);
  options.environment = {{u"DISPLAY", u""}, {u"WAYLAND_DISPLAY", u""}, {u"XDG_DATA_HOME", CString(home + "/data")},
                         {u"XDG_CONFIG_HOME", CString(home + "/config")}};
  pelmaris::core::Process task;
  ASSERT_TRUE(task.Start(options));
  EXPECT_EQ(task.Wait(), 0);
  EXPECT_EQ(Slurp(home + "/out.txt"), "ran");

  // What the run's services answer: the file dialog is the one service, and it is missing.
  const CTaskServices unattended;
  EXPECT_EQ(unattended.Missing(), std::vector<std::string>{"chooseFiles"});
  CRebuildCubeDlg dialog(unattended);
  try {
    dialog.OnBrowse();
    ADD_FAILURE() << "no error";
  } catch (const pelmaris::core::MissingService& error) {
    EXPECT_NE(std::string(error.what()).find("chooseFiles"), std::string::npos) << error.what();
  }
}

}  // namespace
