// The task program's dialogs as a table of round trips on stored tasks and a stored work item:
// each window shows what is stored, OK without a change leaves the task files, the work item
// files and the crontab byte-identical, and a control changed by real events reaches the task.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/ui/kind_of.h"
#include "platform/ui/testing/dialog_round_trip.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/time_picker.h"
#include "dashboard/shell/SendToDlg.h"
#include "dashboard/shell/SendViaDlg.h"
#include "task/CCopyReportAction.h"
#include "task/CCopyReportDlg.h"
#include "task/CEverymonthDlg.h"
#include "task/CEveryweekDlg.h"
#include "task/CExcelWorkbooksDlg.h"
#include "task/CExecuteCommandDlg.h"
#include "task/CFtpDlg.h"
#include "task/CNewActionSheet.h"
#include "task/CPublishFTPAction.h"
#include "task/CRebuildCubeDlg.h"
#include "task/CScheduledTasksDlg.h"
#include "task/CSendByEmailAction.h"
#include "task/CSendByEmailDlg.h"
#include "task/CTaskListDlg.h"
#include "task/CTaskSchedulerDlg.h"
#include "task/CTaskServices.h"
#include "task/CWorkItemPropertiesDlg.h"
#include "task/CtaskApp.h"
#include "task/tests/no_cron_daemon.h"
#include "platform/scheduler/tests/crontab_user.h"
#include "task/ui/TaskWindows.h"
#include "platform/core/tests/missing_peer.h"

namespace {

namespace sched = pelmaris::scheduler;
namespace ui_testing = pelmaris::ui::testing;
using pelmaris::ui::testing::ControlPicture;
using pelmaris::ui::testing::DialogPicture;
using pelmaris::ui::testing::Retype;
using pelmaris::ui::testing::RoundTrip;
using pelmaris::ui::testing::RoundTripResult;
using Editor = CTaskSchedulerDlg;

constexpr char16_t kAllKinds[] = u"All kinds";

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
    if (::geteuid() != 0) PELMARIS_MISSING_PEER("root, for a throwaway crontab user");
    RegisterTaskWindows();
    crontab_.emplace("pmtrip", pelmaris::ui::testing::TestHome());
    ASSERT_TRUE(crontab_->Ready());
    user_ = crontab_->Name();
    // Each test its own store: the home folder lives as long as the process.
    const std::string test_name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    scheduler_ = sched::Scheduler(CString(pelmaris::ui::testing::TestHome() + "/Scheduler-" + test_name), CString(user_));
  }
  void TearDown() override { crontab_.reset(); }

  // A task with a rebuild and a weekly trigger on Monday and Friday at 18:30.
  void StoreTask(const CString& name) {
    CTaskSchedulerDlg editor(services_);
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

  std::string Crontab() const { return crontab_->Text(); }

  // One action of each kind and one trigger of each type, none at its default values.
  void StoreAllKinds() {
    CTaskSchedulerDlg editor(services_);
    editor.m_scheduler = scheduler_;
    editor.m_taskName = kAllKinds;
    auto simple = [&](std::int32_t type, const char16_t* target) {
      auto action = CTaskActions::NewAction(type);
      action->target = target;
      editor.m_actions.Add(std::move(action));
    };
    simple(TASK_ACTION_BUILD, u"/srv/cubes/sales.cubproj");
    simple(TASK_ACTION_WORKBOOKS, u"/srv/books/a.xlsx|/srv/books/b.xlsx");
    simple(TASK_ACTION_COMMAND, u"/usr/bin/backup --all");
    for (std::uint8_t blogger : {0, 1}) {
      auto mail = std::make_unique<CSendByEmailAction>();
      mail->target = u"/srv/d/sales.dashboard";
      mail->blogger = blogger;
      mail->subject = blogger ? u"Sales post" : u"Sales";
      mail->from = u"Reports";
      mail->replyTo = u"reply@example.com";
      mail->to = blogger ? u"blog@example.com" : u"boss@example.com";
      mail->sendMethod = 1;
      mail->server = u"smtp.example.com";
      mail->username = u"mailer";
      mail->password = u"mail-secret";
      mail->port = u"587";
      mail->ssl = 1;
      mail->noAuthentication = 0;
      editor.m_actions.Add(std::move(mail));
    }
    auto ftp = std::make_unique<CPublishFTPAction>();
    ftp->target = u"/srv/d/sales.dashboard";
    ftp->server = u"ftp.example.com";
    ftp->username = u"uploader";
    ftp->password = u"ftp-secret";
    ftp->port = u"2121";
    ftp->ssl = 1;
    ftp->destFile = u"/pub/sales.htm";
    ftp->uploadDependencies = 1;
    editor.m_actions.Add(std::move(ftp));
    auto copy = std::make_unique<CCopyReportAction>();
    copy->target = u"/srv/d/sales.dashboard";
    copy->destFile = u"/srv/www/sales.htm";
    copy->copyDependenciesToo = 1;
    editor.m_actions.Add(std::move(copy));
    auto daily = std::make_unique<CTaskTrigger>(1);
    daily->m_trigger.wStartHour = 6;
    daily->m_trigger.wStartMinute = 45;
    auto weekly = std::make_unique<CTaskTrigger>(2);
    weekly->m_trigger.wStartHour = 18;
    weekly->m_trigger.wStartMinute = 30;
    weekly->m_trigger.Type.Weekly.rgfDaysOfTheWeek = 0x22;  // Monday and Friday
    auto monthly = std::make_unique<CTaskTrigger>(3);
    monthly->m_trigger.wStartHour = 7;
    monthly->m_trigger.wStartMinute = 5;
    monthly->m_trigger.Type.MonthlyDate.rgfDays = 0x4001;  // the 1st and the 15th
    editor.m_triggers.push_back(std::move(daily));
    editor.m_triggers.push_back(std::move(weekly));
    editor.m_triggers.push_back(std::move(monthly));
    editor.m_triggersChanged = true;
    ASSERT_TRUE(editor.RegisterTask());
  }

  // The task file, the work items' files and the crontab, as bytes.
  std::vector<std::string> Snapshot(const std::vector<CString>& files) const {
    std::vector<std::string> bytes;
    for (const CString& file : files) bytes.push_back(ReadBytes(file));
    bytes.push_back(Crontab());
    return bytes;
  }

  std::optional<pelmaris::testing::CrontabUser> crontab_;
  std::string user_;
  sched::Scheduler scheduler_;
  CTaskServices services_;  // no browsing here: nothing provided
};

TEST_F(TaskDialogRoundTrip, WindowsShowTheStoredValuesAndOkWithoutAChangeKeepsTheFiles) {
  const NoCronDaemon no_cron;
  StoreTask(u"Weekly sales");
  StoreWorkItem(u"Rebuild Sales");
  const std::vector<Row> rows{
      {"task editor",
       [this](const sched::Scheduler& scheduler) {
         auto logic = std::make_unique<CTaskSchedulerDlg>(services_, u"Weekly sales");
         logic->m_scheduler = scheduler;
         return logic;
       },
       DescribeEditor,
       {{CTaskSchedulerDlg::IDC_NAME, "text", "Weekly sales"},
        {.id = CTaskSchedulerDlg::IDC_ACTIONS, .kind = "listctrl", .items = {"Build cube\t/srv/cubes/sales.cubproj"}},
        {.id = CTaskSchedulerDlg::IDC_TRIGGERS, .kind = "listctrl", .items = {"Weekly\tat 6:30:00 PM every Monday, Friday"}}},
       "Weekly sales|Build cube;at 6:30:00 PM every Monday, Friday;"},
      {"work item properties",
       [](const sched::Scheduler& scheduler) { return std::make_unique<CWorkItemPropertiesDlg>(scheduler, u"Rebuild Sales"); },
       DescribeProperties,
       {{CWorkItemPropertiesDlg::IDC_NAME, "", "Rebuild Sales"},
        {CWorkItemPropertiesDlg::IDC_RUN, "text", "\"/usr/bin/tarnwick\" /build /srv/cubes/sales.cubproj"},
        {CWorkItemPropertiesDlg::IDC_START_IN, "text", "/srv/cubes"},
        {CWorkItemPropertiesDlg::IDC_COMMENT, "text", "Rebuild of Sales"},
        {CWorkItemPropertiesDlg::IDC_SCHEDULE, "text", "Weekly at 5:15:00 AM every Tuesday"}},
       "Rebuild Sales|\"/usr/bin/tarnwick\" /build /srv/cubes/sales.cubproj|/srv/cubes|Rebuild of Sales|" + user_ +
           "|Weekly at 5:15:00 AM every Tuesday"},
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

// What a task holds, read back from its task file and its work item.
struct StoredTask {
  CTaskActions actions;
  std::vector<TASK_TRIGGER> triggers;
};

StoredTask ReadStored(const sched::Scheduler& scheduler, const CString& name) {
  StoredTask task;
  LoadTaskFile(GetTasksFolder() + u"/" + name + u".task", task.actions);
  sched::WorkItem item;
  EXPECT_TRUE(scheduler.Activate(name, item).Succeeded());
  task.triggers = item.triggers;
  return task;
}

template <class Action>
const Action& ActionAt(const StoredTask& task, int index) {
  return dynamic_cast<const Action&>(*task.actions[index]);
}

std::string TimeOf(const TASK_TRIGGER& trigger) {
  return std::to_string(trigger.wStartHour) + ":" + std::to_string(trigger.wStartMinute);
}

void ClickRow(wxWindow& dialog, int list_id, long row) {
  auto* list = pelmaris::ui::KindOf<wxListCtrl>(dialog.FindWindow(list_id));
  ASSERT_NE(list, nullptr) << list_id;
  wxRect rect;
  list->GetItemRect(row, rect);
  ui_testing::Click(list, wxPoint(rect.x + 20, rect.y + rect.height / 2));
}

pelmaris::ui::TimePicker* PickerOf(wxWindow& dialog) {
  return pelmaris::ui::KindOf<pelmaris::ui::TimePicker>(dialog.FindWindow(CEveryweekDlg::IDC_TIME));
}

// One dialog of the editor, opened with Modify on a row of one of its lists (no caption: the
// editor itself), or a dialog opened from that one with one of its buttons.
struct EditorRow {
  const char* name;
  int list_id = 0;
  long row = 0;
  int modify_id = 0;
  wxString caption;
  std::vector<ControlPicture> expected;
  wxString time;  // the time picker's text; empty: no picker
  std::function<void(wxDialog&)> change;  // real events of a user
  std::function<std::string(const StoredTask&)> reached;  // what the task holds of the change
  std::string after_change;
  int inner_button = 0;
  wxString inner_caption;
};

// Each action and trigger dialog opened from the editor on a stored task: it shows every stored
// value, OK without a change leaves the task file, the work items and the crontab byte-identical,
// and a control changed by real events reaches the task.
TEST_F(TaskDialogRoundTrip, ActionAndTriggerDialogsShowTheStoredValuesAndHandChangesToTheTask) {
  const NoCronDaemon no_cron;
  StoreAllKinds();
  StoreWorkItem(u"Rebuild Sales");
  const int actions = Editor::IDC_ACTIONS;
  const int triggers = Editor::IDC_TRIGGERS;
  const int modify = Editor::IDC_MODIFY_ACTION;
  const int modify_trigger = Editor::IDC_MODIFY_TRIGGER;
  const std::vector<EditorRow> rows{
      {"task editor", 0, 0, 0, "",
       {{Editor::IDC_NAME, "text", "All kinds"},
        {.id = actions,
         .kind = "listctrl",
         .items = {"Build cube\t/srv/cubes/sales.cubproj", "Refresh Excel workbooks\t/srv/books/a.xlsx|/srv/books/b.xlsx",
                   "Execute a command\t/usr/bin/backup --all", "Send Dashboard by Email\t/srv/d/sales.dashboard",
                   "Publish Dashboard To Blogger\t/srv/d/sales.dashboard",
                   "Publish Dashboard to FTP site\t/srv/d/sales.dashboard",
                   "Copy Dashboard to Folder\t/srv/d/sales.dashboard"}},
        {.id = triggers,
         .kind = "listctrl",
         .items = {"Daily\tat 6:45:00 AM", "Weekly\tat 6:30:00 PM every Monday, Friday", "Monthly\tat 7:05:00 AM every 1, 15"}}},
       "",
       [](wxDialog& editor) {
         ClickRow(editor, Editor::IDC_ACTIONS, 0);
         ui_testing::Click(editor.FindWindow(Editor::IDC_MOVE_DOWN));
       },
       [](const StoredTask& task) { return task.actions[0]->GetName().ToUtf8() + "|" + task.actions[1]->GetName().ToUtf8(); },
       "Refresh Excel workbooks|Build cube"},
      {"rebuild cube", actions, 1, modify, "Rebuild cube",
       {{CRebuildCubeDlg::IDC_PATH, "text", "/srv/cubes/sales.cubproj"}},
       "",
       [](wxDialog& dialog) { Retype(dialog, CRebuildCubeDlg::IDC_PATH, "/srv/cubes/budget.cubproj"); },
       [](const StoredTask& task) { return task.actions[1]->target.ToUtf8(); },
       "/srv/cubes/budget.cubproj"},
      {"workbooks", actions, 0, modify, "Refresh Excel workbooks",
       {{.id = CExcelWorkbooksDlg::IDC_LIST, .kind = "listctrl", .items = {"/srv/books/a.xlsx", "/srv/books/b.xlsx"}},
        {.id = CExcelWorkbooksDlg::IDC_REMOVE, .kind = "button", .enabled = false}},
       "",
       [](wxDialog& dialog) {
         ClickRow(dialog, CExcelWorkbooksDlg::IDC_LIST, 0);
         ui_testing::Click(dialog.FindWindow(CExcelWorkbooksDlg::IDC_REMOVE));
       },
       [](const StoredTask& task) { return task.actions[0]->target.ToUtf8(); },
       "/srv/books/b.xlsx"},
      {"command", actions, 2, modify, "Execute a command",
       {{CExecuteCommandDlg::IDC_COMMAND, "text", "/usr/bin/backup --all"}},
       "",
       [](wxDialog& dialog) { Retype(dialog, CExecuteCommandDlg::IDC_COMMAND, "/usr/bin/backup --fast"); },
       [](const StoredTask& task) { return task.actions[2]->target.ToUtf8(); },
       "/usr/bin/backup --fast"},
      {"mail", actions, 3, modify, "Send Dashboard By Email",
       {{CSendByEmailDlg::IDC_DASHBOARD, "text", "/srv/d/sales.dashboard"},
        {CSendByEmailDlg::IDC_SUBJECT, "text", "Sales"},
        {CSendByEmailDlg::IDC_TO, "text", "boss@example.com"},
        {CSendByEmailDlg::IDC_SERVER, "text", "smtp.example.com"}},
       "",
       [](wxDialog& dialog) { Retype(dialog, CSendByEmailDlg::IDC_SUBJECT, "Sales by week"); },
       [](const StoredTask& task) {
         const auto& mail = ActionAt<CSendByEmailAction>(task, 3);
         return mail.subject.ToUtf8() + "|" + mail.to.ToUtf8() + "|" + mail.port.ToUtf8();
       },
       "Sales by week|boss@example.com|587"},
      {"blog", actions, 4, modify, "Publish Dashboard To Blogger",
       {{CSendByEmailDlg::IDC_SUBJECT, "text", "Sales post"},
        {CSendByEmailDlg::IDC_TO, "text", "blog@example.com"},
        {.id = CSendByEmailDlg::IDC_RECIPIENTS, .kind = "button", .enabled = false}},
       "",
       [](wxDialog& dialog) { Retype(dialog, CSendByEmailDlg::IDC_TO, "post@example.com"); },
       [](const StoredTask& task) {
         const auto& blog = ActionAt<CSendByEmailAction>(task, 4);
         return blog.to.ToUtf8() + "|" + std::to_string(blog.blogger);
       },
       "post@example.com|1"},
      {"mail server", actions, 3, modify, "Send Dashboard By Email",
       {{CSendViaDlg::kTaskControls.server, "text", "smtp.example.com"},
        {CSendViaDlg::kTaskControls.port, "text", "587"},
        {.id = CSendViaDlg::kTaskControls.secureSmtp, .kind = "check", .check = 1},
        {.id = CSendViaDlg::kTaskControls.noAuthentication, .kind = "check", .check = 0},
        {CSendViaDlg::kTaskControls.username, "text", "mailer"},
        {CSendViaDlg::kTaskControls.password, "text", "mail-secret"},
        {CSendViaDlg::kTaskControls.from, "text", "Reports"},
        {CSendViaDlg::kTaskControls.replyTo, "text", "reply@example.com"}},
       "",
       [](wxDialog& dialog) { Retype(dialog, CSendViaDlg::kTaskControls.port, "465"); },
       [](const StoredTask& task) {
         const auto& mail = ActionAt<CSendByEmailAction>(task, 3);
         return mail.port.ToUtf8() + "|" + mail.username.ToUtf8() + "|" + std::to_string(mail.ssl);
       },
       "465|mailer|1", CSendByEmailDlg::IDC_SERVER_SETTINGS, "Send Via"},
      {"mail recipients", actions, 3, modify, "Send Dashboard By Email",
       {{.id = CSendToDlg::kTaskControls.listRadio, .check = 1},
        {CSendToDlg::kTaskControls.list, "text", "boss@example.com"},
        {.id = CSendToDlg::kTaskControls.sendMethod, .selection = 1}},
       "",
       [](wxDialog& dialog) { Retype(dialog, CSendToDlg::kTaskControls.list, "ceo@example.com"); },
       [](const StoredTask& task) {
         const auto& mail = ActionAt<CSendByEmailAction>(task, 3);
         return mail.to.ToUtf8() + "|" + std::to_string(mail.sendMethod);
       },
       "ceo@example.com|1", CSendByEmailDlg::IDC_RECIPIENTS, "Recipients"},
      {"ftp", actions, 5, modify, "Publish Report to FTP Site",
       {{CFtpDlg::IDC_DASHBOARD, "text", "/srv/d/sales.dashboard"},
        {.id = CFtpDlg::IDC_DEPENDENCIES, .kind = "check", .check = 1},
        {CFtpDlg::IDC_SERVER, "text", "ftp.example.com"},
        {CFtpDlg::IDC_PORT, "text", "2121"},
        {.id = CFtpDlg::IDC_SECURE, .kind = "check", .check = 1},
        {CFtpDlg::IDC_DEST, "text", "/pub/sales.htm"},
        {CFtpDlg::IDC_USERNAME, "text", "uploader"},
        {CFtpDlg::IDC_PASSWORD, "text", "ftp-secret"}},
       "",
       [](wxDialog& dialog) {
         Retype(dialog, CFtpDlg::IDC_PORT, "2222");
         ui_testing::Click(dialog.FindWindow(CFtpDlg::IDC_SECURE));
       },
       [](const StoredTask& task) {
         const auto& ftp = ActionAt<CPublishFTPAction>(task, 5);
         return ftp.port.ToUtf8() + "|" + std::to_string(ftp.ssl) + "|" + ftp.password.ToUtf8();
       },
       "2222|0|ftp-secret"},
      {"copy", actions, 6, modify, "Copy Report to Another Folder",
       {{CCopyReportDlg::IDC_DASHBOARD, "text", "/srv/d/sales.dashboard"},
        {CCopyReportDlg::IDC_DEST, "text", "/srv/www/sales.htm"},
        {.id = CCopyReportDlg::IDC_DEPENDENCIES, .kind = "check", .check = 1}},
       "",
       [](wxDialog& dialog) { ui_testing::Click(dialog.FindWindow(CCopyReportDlg::IDC_DEPENDENCIES)); },
       [](const StoredTask& task) {
         const auto& copy = ActionAt<CCopyReportAction>(task, 6);
         return copy.destFile.ToUtf8() + "|" + std::to_string(copy.copyDependenciesToo);
       },
       "/srv/www/sales.htm|0"},
      {"daily", triggers, 0, modify_trigger, "Execute this task every day", {}, "6:45 AM",
       [](wxDialog& dialog) {
         ui_testing::Click(PickerOf(dialog)->GetText());
         PickerOf(dialog)->GetText()->SelectAll();
         ui_testing::TypeText(PickerOf(dialog)->GetText(), "6:50 AM");
       },
       [](const StoredTask& task) { return TimeOf(task.triggers[0]); },
       "6:50"},
      {"weekly", triggers, 1, modify_trigger, "Execute this task every week",
       {{.id = 1025, .kind = "check", .check = 0},
        {.id = 1019, .kind = "check", .check = 1},
        {.id = 1021, .kind = "check", .check = 0},
        {.id = 1023, .kind = "check", .check = 1}},
       "6:30 PM",
       [](wxDialog& dialog) { ui_testing::Click(dialog.FindWindow(1021)); },  // Wednesday
       [](const StoredTask& task) {
         return std::to_string(task.triggers[1].Type.Weekly.rgfDaysOfTheWeek) + "@" + TimeOf(task.triggers[1]);
       },
       "42@18:30"},
      {"monthly", triggers, 2, modify_trigger, "Execute this task every month",
       {{.id = CEverymonthDlg::IDC_DAY1, .kind = "check", .check = 1},
        {.id = CEverymonthDlg::IDC_DAY1 + 1, .kind = "check", .check = 0},
        {.id = CEverymonthDlg::IDC_DAY1 + 14, .kind = "check", .check = 1},
        {.id = CEverymonthDlg::IDC_DAY1 + 30, .kind = "check", .check = 0}},
       "7:05 AM",
       [](wxDialog& dialog) { ui_testing::Click(dialog.FindWindow(CEverymonthDlg::IDC_DAY1 + 19)); },
       [](const StoredTask& task) {
         return std::to_string(task.triggers[2].Type.MonthlyDate.rgfDays) + "@" + TimeOf(task.triggers[2]);
       },
       "540673@7:5"},
  };
  const std::vector<CString> files{GetTasksFolder() + u"/All kinds.task", scheduler_.GetStoreFolder() + u"/All kinds.job",
                                   scheduler_.GetStoreFolder() + u"/Rebuild Sales.job"};
  for (const EditorRow& row : rows) {
    SCOPED_TRACE(row.name);
    for (const bool with_change : {false, true}) {
      SCOPED_TRACE(with_change ? "changed" : "untouched");
      const std::vector<std::string> before = Snapshot(files);
      DialogPicture shown;
      wxString time_shown;
      bool nested_opened = false;
      auto user = [&](wxDialog& editor) {
        if (row.caption.empty()) {
          if (with_change) row.change(editor);
          else ui_testing::Screenshot("task_editor_stored_task");
          return;
        }
        auto finish = [&](wxDialog& dialog) {
          ui_testing::Pump(100);  // idle handlers set the controls' enabled state
          shown = ui_testing::ReadDialog(dialog);
          if (auto* picker = PickerOf(dialog)) time_shown = picker->GetText()->GetValue();
          if (with_change) row.change(dialog);
          ui_testing::Click(dialog.FindWindow(IDOK));
        };
        ui_testing::WhenDialog(row.caption, [&](wxDialog* dialog) {
          nested_opened = true;
          if (row.inner_caption.empty()) return finish(*dialog);
          ui_testing::WhenDialog(row.inner_caption, [&](wxDialog* inner) { finish(*inner); });
          ui_testing::Click(dialog->FindWindow(row.inner_button));
          ui_testing::Click(dialog->FindWindow(IDOK));
        });
        ClickRow(editor, row.list_id, row.row);
        ui_testing::Click(editor.FindWindow(row.modify_id));
      };
      auto editor = std::make_unique<Editor>(services_, kAllKinds);
      editor->m_scheduler = scheduler_;
      const RoundTripResult trip = RoundTrip(*editor, nullptr, user);
      EXPECT_EQ(trip.result, IDOK) << trip.shown.Describe();
      if (!row.caption.empty()) {
        EXPECT_TRUE(nested_opened);
      } else {
        shown = trip.shown;
      }
      if (!with_change) {
        for (const ControlPicture& control : row.expected) ui_testing::ExpectShows(shown, control);
        EXPECT_EQ(time_shown, row.time);
        const std::vector<std::string> after = Snapshot(files);
        for (std::size_t file = 0; file < before.size(); ++file) {
          SCOPED_TRACE(file < files.size() ? files[file].ToUtf8() : "crontab");
          EXPECT_FALSE(before[file].empty());
          EXPECT_TRUE(after[file] == before[file]);
        }
        continue;
      }
      EXPECT_EQ(row.reached(ReadStored(scheduler_, kAllKinds)), row.after_change);
    }
  }
}

// The task list and the scheduled-tasks window show the stored tasks and closing them changes
// nothing; the New Action wizard offers them, and adding a request's action to one chosen by
// real clicks changes only that task's file (its work item and the crontab stay byte-identical);
// a new task gets the schedule chosen on the wizard's pages.
TEST_F(TaskDialogRoundTrip, TaskListAndWizardShowTheStoredTasksAndTouchOnlyTheChosenTaskFile) {
  const NoCronDaemon no_cron;
  StoreTask(u"Weekly sales");
  StoreAllKinds();
  StoreWorkItem(u"Rebuild Sales");
  const std::vector<CString> files{GetTasksFolder() + u"/Weekly sales.task", GetTasksFolder() + u"/All kinds.task",
                                   scheduler_.GetStoreFolder() + u"/Weekly sales.job",
                                   scheduler_.GetStoreFolder() + u"/All kinds.job",
                                   scheduler_.GetStoreFolder() + u"/Rebuild Sales.job"};
  std::vector<std::string> before = Snapshot(files);

  CTaskListDlg list(services_);
  list.m_scheduler = scheduler_;
  DialogPicture list_shown;
  ui_testing::WhenDialog("Scheduled tasks", [&](wxDialog* window) {
    ui_testing::Pump(100);
    list_shown = ui_testing::ReadDialog(*window);
    ui_testing::PressKey(window, WXK_ESCAPE);
  });
  EXPECT_EQ(RunModal(list), IDCANCEL);
  ui_testing::ExpectShows(list_shown,
                          {.id = CTaskListDlg::IDC_LIST, .kind = "listctrl", .items = {"All kinds\t", "Weekly sales\t"}});
  ui_testing::ExpectShows(list_shown, {.id = CTaskListDlg::IDC_MODIFY, .kind = "button", .enabled = false});
  ui_testing::ExpectShows(list_shown, {.id = CTaskListDlg::IDC_RUN, .kind = "button", .enabled = false});
  EXPECT_TRUE(Snapshot(files) == before);

  // The scheduled-tasks window lists every work item of the suite, the designer's rebuild too.
  CScheduledTasksDlg scheduled(services_);
  scheduled.m_scheduler = scheduler_;
  std::vector<wxString> scheduled_rows;
  ui_testing::WhenDialog("Scheduled Tasks", [&](wxDialog* window) {
    ui_testing::Pump(100);
    scheduled_rows = ui_testing::ReadDialog(*window).Control(CScheduledTasksDlg::IDC_LIST).items;
    ui_testing::PressKey(window, WXK_ESCAPE);
  });
  RunModal(scheduled);
  ASSERT_EQ(scheduled_rows.size(), 3u);
  EXPECT_TRUE(scheduled_rows[0].StartsWith("All kinds\tReady\t")) << scheduled_rows[0];
  EXPECT_TRUE(scheduled_rows[1].StartsWith("Rebuild Sales\tReady\tWeekly at 5:15:00 AM every Tuesday\t")) << scheduled_rows[1];
  EXPECT_TRUE(scheduled_rows[2].StartsWith("Weekly sales\tReady\tWeekly at 6:30:00 PM every Monday, Friday\t"))
      << scheduled_rows[2];
  EXPECT_TRUE(Snapshot(files) == before);

  // A dashboard's request to copy its page, as the dashboard program writes it.
  auto write_request = [](const CString& path) {
    CFile file(path, CFile::modeCreate | CFile::modeReadWrite);
    CArchive ar(&file, CArchive::store, 4096);
    ar << CString(u"/srv/d/sales.dashboard") << std::int32_t{0};
    ar << std::int32_t{3} << CString(u"typetask") << CString(u"copy") << CString(u"destFile") << CString(u"/out/s.htm")
       << CString(u"copyDependenciesToo") << CString(u"1");
    ar.Close();
  };
  const CString request = CString(ui_testing::TestHome()) + u"/0A1B.createtask";
  write_request(request);
  DialogPicture wizard_shown;
  ui_testing::WhenDialog("New Action", [&](wxDialog* wizard) {
    ui_testing::Pump(100);
    wizard_shown = ui_testing::ReadDialog(*wizard);
    ui_testing::Click(wizard->FindWindow(CTaskPage::IDC_EXISTING));
    // A choice's pop-up list is the toolkit's own window: the entry is picked as its click would.
    pelmaris::ui::KindOf<wxChoice>(wizard->FindWindow(CTaskPage::IDC_TASKS))->SetSelection(1);
    ui_testing::Click(wizard->FindWindow(wxID_FORWARD));
    ui_testing::Click(wizard->FindWindow(wxID_FORWARD));  // Finish
  });
  ui_testing::WhenDialog("Scheduled tasks", [](wxDialog* window) { ui_testing::PressKey(window, WXK_ESCAPE); });
  CtaskApp app(services_);
  app.m_scheduler = scheduler_;
  app.ImportCreateTaskFile(request);
  ui_testing::ExpectShows(wizard_shown, {.id = CTaskPage::IDC_NEW, .kind = "radio", .check = 1});
  ui_testing::ExpectShows(wizard_shown, {.id = CTaskPage::IDC_EXISTING, .kind = "radio", .check = 0});
  ui_testing::ExpectShows(wizard_shown, {.id = CTaskPage::IDC_NAME, .kind = "text", .text = ""});
  ui_testing::ExpectShows(wizard_shown, {.id = CTaskPage::IDC_TASKS,
                                         .kind = "choice",
                                         .text = "All kinds",
                                         .selection = 0,
                                         .items = {"All kinds", "Weekly sales"},
                                         .enabled = false});

  const std::vector<std::string> after = Snapshot(files);
  EXPECT_FALSE(after[0] == before[0]);  // the chosen task's file gained the action
  for (std::size_t file = 1; file < before.size(); ++file) {
    SCOPED_TRACE(file < files.size() ? files[file].ToUtf8() : "crontab");
    EXPECT_TRUE(after[file] == before[file]);
  }
  const StoredTask weekly = ReadStored(scheduler_, u"Weekly sales");
  ASSERT_EQ(weekly.actions.GetSize(), 2);
  EXPECT_EQ(weekly.actions[0]->target, u"/srv/cubes/sales.cubproj");
  const auto& copy = ActionAt<CCopyReportAction>(weekly, 1);
  EXPECT_EQ(copy.target, u"/srv/d/sales.dashboard");
  EXPECT_EQ(copy.destFile, u"/out/s.htm");
  EXPECT_EQ(copy.copyDependenciesToo, 1);

  // A new task: the schedule and finish pages, and the choices made on them reach the task.
  const CString second_request = CString(ui_testing::TestHome()) + u"/0C2D.createtask";
  write_request(second_request);
  DialogPicture when_shown;
  DialogPicture finish_shown;
  ui_testing::WhenDialog("New Action", [&](wxDialog* wizard) {
    Retype(*wizard, CTaskPage::IDC_NAME, "Tuesday sales");
    ui_testing::Click(wizard->FindWindow(wxID_FORWARD));
    ui_testing::Pump(100);
    when_shown = ui_testing::ReadDialog(*wizard);
    ui_testing::Click(PickerOf(*wizard)->GetText());
    PickerOf(*wizard)->GetText()->SelectAll();
    ui_testing::TypeText(PickerOf(*wizard)->GetText(), "5:40 AM");
    ui_testing::Click(wizard->FindWindow(1020));  // Tuesday
    ui_testing::Click(wizard->FindWindow(wxID_FORWARD));
    ui_testing::Pump(100);
    finish_shown = ui_testing::ReadDialog(*wizard);
    ui_testing::Click(wizard->FindWindow(wxID_FORWARD));  // Finish
  });
  ui_testing::WhenDialog("Scheduled tasks", [](wxDialog* window) { ui_testing::PressKey(window, WXK_ESCAPE); });
  app.ImportCreateTaskFile(second_request);
  for (const int day_id : {1025, 1019, 1020, 1024, int{CWhenPage::IDC_DAY1}, CWhenPage::IDC_DAY1 + 30}) {
    ui_testing::ExpectShows(when_shown, {.id = day_id, .kind = "check", .check = 0});
  }
  ui_testing::ExpectShows(finish_shown,
                          {.id = CFinishPage::IDC_TEXT, .kind = "label", .text = "Click \"Finish\" to create the action."});
  ui_testing::ExpectShows(finish_shown, {.id = wxID_CANCEL, .kind = "button", .enabled = false});
  const StoredTask tuesday = ReadStored(scheduler_, u"Tuesday sales");
  ASSERT_EQ(tuesday.triggers.size(), 1u);
  EXPECT_EQ(tuesday.triggers[0].TriggerType, sched::TASK_TIME_TRIGGER_WEEKLY);
  EXPECT_EQ(tuesday.triggers[0].Type.Weekly.rgfDaysOfTheWeek, 0x4);
  EXPECT_EQ(TimeOf(tuesday.triggers[0]), "5:40");
  ASSERT_EQ(tuesday.actions.GetSize(), 1);
  EXPECT_EQ(tuesday.actions[0]->GetName(), u"Copy Dashboard to Folder");
  EXPECT_TRUE(Snapshot(files)[1] == after[1]);  // the other tasks' files stay as they were
  EXPECT_TRUE(Snapshot(files)[4] == after[4]);
}

}  // namespace
