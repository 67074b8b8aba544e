// The task program's dialogs as a table of round trips on a stored task and a stored work item:
// each window shows what is stored, and OK without a change leaves the task file and the work
// item file byte-identical.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/ui/testing/dialog_round_trip.h"
#include "platform/ui/testing/gui_test.h"
#include "task/CTaskSchedulerDlg.h"
#include "task/CWorkItemPropertiesDlg.h"
#include "task/tests/no_cron_daemon.h"
#include "task/ui/TaskWindows.h"

namespace {

namespace sched = pelmaris::scheduler;
using pelmaris::ui::testing::ControlPicture;
using pelmaris::ui::testing::RoundTrip;
using pelmaris::ui::testing::RoundTripResult;

std::string ReadBytes(const CString& path) {
  std::ifstream in(path.ToUtf8(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string DescribeEditor(const CDialogLogic& logic) {
  const auto& editor = static_cast<const CTaskSchedulerDlg&>(logic);
  CString text = editor.m_taskName + u"|";
  for (const auto& action : editor.m_actions) text += action->GetName() + u";";
  for (const auto& trigger : editor.m_triggers) text += trigger->GetDescription() + u";";
  return text.ToUtf8();
}

std::string DescribeProperties(const CDialogLogic& logic) {
  const auto& dialog = static_cast<const CWorkItemPropertiesDlg&>(logic);
  return (dialog.m_strName + u"|" + dialog.m_strRun + u"|" + dialog.m_strStartIn + u"|" + dialog.m_strComment + u"|" +
          dialog.m_strRunAs + u"|" + dialog.m_strSchedule)
      .ToUtf8();
}

struct Row {
  const char* name;
  std::function<std::unique_ptr<CDialogLogic>(const sched::Scheduler&)> make;
  std::function<std::string(const CDialogLogic&)> describe;
  std::vector<ControlPicture> expected;
  std::string logic_after;  // what the dialog holds after OK: the stored values
};

// Work items go into a throwaway user's crontab (needs root), never the running user's.
class TaskDialogRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) {
      if (const char* allow = std::getenv("PELMARIS_ALLOW_SKIP"); allow && std::string(allow) == "1") {
        GTEST_SKIP() << "needs root for a throwaway crontab user";
      }
      FAIL() << "needs root for a throwaway crontab user";
    }
    RegisterTaskWindows();
    user_ = "pmtrip" + std::to_string(::getpid());
    ASSERT_EQ(std::system(("useradd -M -d /tmp -s /bin/sh " + user_).c_str()), 0);
    scheduler_ = sched::Scheduler(CString(pelmaris::ui::testing::TestHome() + "/Scheduler"), CString(user_));
  }
  void TearDown() override {
    if (user_.empty()) return;
    std::system(("crontab -u " + user_ + " -r >/dev/null 2>&1; userdel " + user_).c_str());
  }

  // A task with a rebuild and a weekly trigger on Monday and Friday at 18:30.
  void StoreTask(const CString& name) {
    CTaskSchedulerDlg editor;
    editor.m_scheduler = scheduler_;
    editor.m_taskName = name;
    editor.AddBuildAction(u"/srv/cubes/sales.cubproj");
    auto weekly = std::make_unique<CTaskTrigger>(2);
    weekly->m_trigger.wStartHour = 18;
    weekly->m_trigger.wStartMinute = 30;
    weekly->m_trigger.Type.Weekly.rgfDaysOfTheWeek = 0x22;
    editor.m_triggers.push_back(std::move(weekly));
    editor.m_triggersChanged = true;
    ASSERT_TRUE(editor.RegisterTask());
  }

  // A designer's rebuild: a work item that is not a task of the task program.
  void StoreWorkItem(const CString& name) {
    sched::WorkItem item;
    ASSERT_TRUE(scheduler_.NewWorkItem(name, item).Succeeded());
    item.application = u"/usr/bin/tarnwick";
    item.parameters = u"/build /srv/cubes/sales.cubproj";
    item.working_folder = u"/srv/cubes";
    item.comment = u"Rebuild of Sales";
    item.account_name = CString(user_);
    sched::TASK_TRIGGER trigger{};
    trigger.cbTriggerSize = sizeof trigger;
    trigger.TriggerType = sched::TASK_TIME_TRIGGER_WEEKLY;
    trigger.wStartHour = 5;
    trigger.wStartMinute = 15;
    trigger.Type.Weekly.WeeksInterval = 1;
    trigger.Type.Weekly.rgfDaysOfTheWeek = 0x04;
    item.triggers = {trigger};
    const sched::Result saved = item.Save();
    ASSERT_TRUE(saved.Succeeded()) << saved.text.ToUtf8();
  }

  std::string user_;
  sched::Scheduler scheduler_;
};

TEST_F(TaskDialogRoundTrip, WindowsShowTheStoredValuesAndOkWithoutAChangeKeepsTheFiles) {
  const NoCronDaemon no_cron;
  StoreTask(u"Weekly sales");
  StoreWorkItem(u"Rebuild Sales");
  const std::vector<Row> rows{
      {"task editor",
       [](const sched::Scheduler& scheduler) {
         auto logic = std::make_unique<CTaskSchedulerDlg>(u"Weekly sales");
         logic->m_scheduler = scheduler;
         return logic;
       },
       DescribeEditor,
       {{CTaskSchedulerDlg::IDC_NAME, "text", "Weekly sales"},
        {.id = CTaskSchedulerDlg::IDC_ACTIONS, .kind = "listctrl", .items = {"Build cube\t/srv/cubes/sales.cubproj"}},
        {.id = CTaskSchedulerDlg::IDC_TRIGGERS, .kind = "listctrl", .items = {"Weekly\tat 18:30 every Monday, Friday"}}},
       "Weekly sales|Build cube;at 18:30 every Monday, Friday;"},
      {"work item properties",
       [](const sched::Scheduler& scheduler) { return std::make_unique<CWorkItemPropertiesDlg>(scheduler, u"Rebuild Sales"); },
       DescribeProperties,
       {{CWorkItemPropertiesDlg::IDC_NAME, "", "Rebuild Sales"},
        {CWorkItemPropertiesDlg::IDC_RUN, "text", "\"/usr/bin/tarnwick\" /build /srv/cubes/sales.cubproj"},
        {CWorkItemPropertiesDlg::IDC_START_IN, "text", "/srv/cubes"},
        {CWorkItemPropertiesDlg::IDC_COMMENT, "text", "Rebuild of Sales"},
        {CWorkItemPropertiesDlg::IDC_SCHEDULE, "text", "Weekly at 5:15 every Tuesday"}},
       "Rebuild Sales|\"/usr/bin/tarnwick\" /build /srv/cubes/sales.cubproj|/srv/cubes|Rebuild of Sales|" + user_ +
           "|Weekly at 5:15 every Tuesday"},
  };
  const CString task_file = GetTasksFolder() + u"/Weekly sales.task";
  const std::vector<CString> files{task_file, scheduler_.GetStoreFolder() + u"/Weekly sales.job",
                                   scheduler_.GetStoreFolder() + u"/Rebuild Sales.job"};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> before;
    for (const CString& file : files) before.push_back(ReadBytes(file));
    std::unique_ptr<CDialogLogic> logic = row.make(scheduler_);
    const RoundTripResult trip = RoundTrip(*logic, row.describe);
    EXPECT_EQ(trip.result, IDOK) << trip.shown.Describe();
    for (const ControlPicture& control : row.expected) pelmaris::ui::testing::ExpectShows(trip.shown, control);
    EXPECT_EQ(trip.logic_after, row.logic_after);
    for (std::size_t file = 0; file < files.size(); ++file) {
      SCOPED_TRACE(files[file].ToUtf8());
      EXPECT_FALSE(before[file].empty());
      EXPECT_TRUE(ReadBytes(files[file]) == before[file]);
    }
  }
}

}  // namespace
