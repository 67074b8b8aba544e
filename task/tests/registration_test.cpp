#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/core/ui_services.h"
#include "task/CNewActionSheet.h"
#include "task/tests/no_cron_daemon.h"
#include "task/CTaskListDlg.h"
#include "task/CTaskSchedulerDlg.h"
#include "task/CTaskServices.h"
#include "platform/core/tests/missing_peer.h"
#include "platform/scheduler/tests/cron_daemon.h"
#include "platform/scheduler/tests/crontab_user.h"

namespace {

namespace sched = pelmaris::scheduler;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const char kNoCron[] =
    "The task was saved. It will run once the scheduler runs: no cron daemon (cron or crond) is running on this machine.";

// Registration against the real crontab of a throwaway user, with a cron daemon running (started
// here when none runs, and stopped by its pid).
class RegistrationTest : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) PELMARIS_MISSING_PEER("root, for a throwaway crontab user");
    char templ[] = "/tmp/pmreg.XXXXXX";
    folder_ = ::mkdtemp(templ);
    ::setenv("XDG_DATA_HOME", folder_.c_str(), 1);
    crontab_.emplace("pmreg", folder_);
    ASSERT_TRUE(crontab_->Ready());
    user_ = crontab_->Name();
    pelmaris::core::GetHeadlessUiServices().ClearMessages();
  }
  void TearDown() override {
    if (folder_.empty()) return;
    cron_.Stop();
    crontab_.reset();
    std::system(("rm -rf " + folder_).c_str());
    ::unsetenv("XDG_DATA_HOME");
  }
  void StartCron() { cron_.Start(); }
  std::unique_ptr<CTaskSchedulerDlg> NewTask(const CString& name) {
    auto dlg = std::make_unique<CTaskSchedulerDlg>(services_);
    dlg->m_scheduler = sched::Scheduler(CString(folder_ + "/Scheduler"), CString(user_));
    dlg->m_taskName = name;
    auto action = CTaskActions::NewAction(TASK_ACTION_COMMAND);
    action->target = u"true";
    dlg->m_actions.Add(std::move(action));
    auto trigger = std::make_unique<CTaskTrigger>(1);
    trigger->m_trigger.wStartHour = 7;
    trigger->m_trigger.wStartMinute = 5;
    dlg->m_triggers.push_back(std::move(trigger));
    dlg->m_triggersChanged = true;
    return dlg;
  }
  std::string Crontab() { return crontab_->Text(); }
  CString LastMessage() {
    auto messages = pelmaris::core::GetHeadlessUiServices().GetMessages();
    return messages.empty() ? CString() : messages.back().text;
  }

  pelmaris::testing::CronDaemon cron_;
  std::string folder_;
  std::optional<pelmaris::testing::CrontabUser> crontab_;
  std::string user_;
  CTaskServices services_;  // the unattended runner's: nothing provided
};

TEST_F(RegistrationTest, BadNamesWriteNothing) {
  for (const CString& name : {CString(u""), CString(u"a/b"), CString(u".."), CString(u"two\nlines")}) {
    SCOPED_TRACE(name.ToUtf8());
    auto dlg = NewTask(name);
    EXPECT_FALSE(dlg->RegisterTask());
    EXPECT_EQ(LastMessage(), u"Please enter a valid name for this new task.");
  }
  EXPECT_EQ(Crontab(), "");
}

// Without a cron daemon the task is saved all the same (its line waits in the crontab) and the
// user is told when it will run.
TEST_F(RegistrationTest, WithoutCronTheTaskIsSavedAndWaitsForTheScheduler) {
  const NoCronDaemon no_cron;
  auto dlg = NewTask(u"Nightly");
  EXPECT_TRUE(dlg->RegisterTask());
  EXPECT_EQ(LastMessage(), kNoCron);
  struct stat st{};
  EXPECT_EQ(::stat((folder_ + "/Pelmaris/Tasks/Nightly.task").c_str(), &st), 0);
  EXPECT_NE(Crontab().find("# Nightly\n5 7 * * *"), std::string::npos);
  sched::Scheduler scheduler(CString(folder_ + "/Scheduler"), CString(user_));
  EXPECT_EQ(ListTaskWorkItems(scheduler), std::vector<CString>{u"Nightly"});
}

// The same through the New Action wizard: the request becomes a saved task that the task list
// shows as ready.
TEST_F(RegistrationTest, WithoutCronTheWizardsNewTaskIsSavedAndListed) {
  const NoCronDaemon no_cron;
  const CString request = CString(folder_) + u"/req.createtask";
  {
    CFile file(request, CFile::modeCreate | CFile::modeReadWrite);
    CArchive ar(&file, CArchive::store, 4096);
    ar << CString(u"/d/sales.dashboard") << std::int32_t{0} << std::int32_t{1} << CString(u"typetask") << CString(u"copy");
    ar.Close();
  }
  auto& runner = pelmaris::core::GetHeadlessModalRunner();
  runner.Clear();
  runner.QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& sheet = static_cast<CNewActionSheet&>(logic);
    sheet.m_taskPage.m_nChoice = 0;
    sheet.m_taskPage.m_strNewName = u"Imported";
    sheet.m_whenPage.m_bDays[1] = true;  // Monday
  });
  std::vector<CTaskListDlg::Row> listed;
  runner.QueueAnswer(IDCANCEL, [&listed](CDialogLogic& logic) { listed = static_cast<CTaskListDlg&>(logic).m_rows; });
  CtaskApp app(services_);
  app.m_scheduler = sched::Scheduler(CString(folder_ + "/Scheduler"), CString(user_));
  app.ImportCreateTaskFile(request);
  auto messages = pelmaris::core::GetHeadlessUiServices().GetMessages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back().text, kNoCron);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, u"Imported");
  EXPECT_EQ(listed[0].status, u"Ready");
  EXPECT_NE(Crontab().find("# Imported\n"), std::string::npos);
}

// A weekly or monthly trigger with no day would never run: registration names it and writes
// nothing.
TEST_F(RegistrationTest, TriggerWithoutADayIsRefused) {
  StartCron();
  struct Case {
    int kind;
    const char16_t* message;
  };
  for (const Case& c : {Case{2, u"Trigger 2 (Weekly at 18:30) has no day of the week, so it would never run. Choose at least one day."},
                        Case{3, u"Trigger 2 (Monthly at 18:30) has no day of the month, so it would never run. Choose at least one day."}}) {
    SCOPED_TRACE(c.kind);
    auto dlg = NewTask(u"Nightly");
    auto empty = std::make_unique<CTaskTrigger>(c.kind);
    empty->m_trigger.wStartHour = 18;
    empty->m_trigger.wStartMinute = 30;
    dlg->m_triggers.push_back(std::move(empty));
    EXPECT_FALSE(dlg->RegisterTask());
    EXPECT_EQ(LastMessage(), c.message);
    EXPECT_TRUE(dlg->DeleteNewTask());
  }
  struct stat st{};
  EXPECT_NE(::stat((folder_ + "/Pelmaris/Tasks/Nightly.task").c_str(), &st), 0);
  EXPECT_EQ(Crontab(), "");
}

// A double quote in the name reaches the runner as part of the task file's path.
TEST_F(RegistrationTest, NameWithADoubleQuoteRunsItsOwnTaskFile) {
  StartCron();
  ASSERT_TRUE(NewTask(u"Say \"hi\"")->RegisterTask()) << LastMessage().ToUtf8();
  const std::string task_file = folder_ + "/Pelmaris/Tasks/Say \"hi\".task";
  struct stat st{};
  EXPECT_EQ(::stat(task_file.c_str(), &st), 0);
  sched::Scheduler scheduler(CString(folder_ + "/Scheduler"), CString(user_));
  sched::WorkItem item;
  ASSERT_TRUE(scheduler.Activate(u"Say \"hi\"", item).Succeeded());
  EXPECT_EQ(sched::SplitParameters(item.parameters), std::vector<CString>{CString(task_file)});
  const std::string crontab = Crontab();
  EXPECT_NE(crontab.find(" '" + task_file + "'\n"), std::string::npos) << crontab;
}

TEST_F(RegistrationTest, RegisterReplaceQuestionAndDelete) {
  StartCron();
  auto dlg = NewTask(u"Nightly");
  ASSERT_TRUE(dlg->RegisterTask()) << LastMessage().ToUtf8();
  const std::string task_file = folder_ + "/Pelmaris/Tasks/Nightly.task";
  const std::string first_bytes = Slurp(task_file);
  struct stat st{};
  ASSERT_EQ(::stat(task_file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string crontab = Crontab();
  EXPECT_NE(crontab.find("# Nightly\n5 7 * * * cd '" + folder_ + "/Pelmaris/Tasks' && XDG_DATA_HOME='" + folder_ + "'"),
            std::string::npos)
      << crontab;
  EXPECT_NE(crontab.find("'" + folder_ + "/Pelmaris/Tasks/Nightly.task'\n"), std::string::npos) << crontab;

  // A designer's item is not the task program's.
  sched::Scheduler scheduler(CString(folder_ + "/Scheduler"), CString(user_));
  sched::WorkItem other;
  ASSERT_TRUE(scheduler.NewWorkItem(u"Pelmaris - sales", other).Succeeded());
  other.application = u"/bin/true";
  other.comment = u"Created by Pelmaris";
  ASSERT_TRUE(other.Save().Succeeded());
  EXPECT_EQ(ListTaskWorkItems(scheduler), std::vector<CString>{u"Nightly"});

  // A second new task of that name: Cancel at the question leaves the first one whole.
  auto again = NewTask(u"Nightly");
  again->m_actions.RemoveAll();
  pelmaris::core::GetHeadlessUiServices().QueueAnswer(IDCANCEL);
  EXPECT_FALSE(again->RegisterTask());
  EXPECT_NE(LastMessage().Find(u"already exists"), -1);
  EXPECT_TRUE(again->DeleteNewTask());
  EXPECT_EQ(Slurp(task_file), first_bytes);
  EXPECT_NE(Crontab().find("# Nightly\n5 7 * * *"), std::string::npos);
  sched::WorkItem item;
  EXPECT_TRUE(scheduler.Activate(u"Nightly", item).Succeeded());

  auto loaded = NewTask(u"Nightly");
  loaded->m_triggers.clear();
  ASSERT_TRUE(loaded->LoadTriggers());
  ASSERT_EQ(loaded->m_triggers.size(), 1u);
  EXPECT_EQ(loaded->m_triggers[0]->GetDescription(), u"at 7:05");

  // A task that ran leaves no lock or run record once deleted.
  item.application = u"/bin/true";
  item.parameters = u"";
  ASSERT_TRUE(item.Save().Succeeded());
  ASSERT_TRUE(item.Run().Succeeded());
  const std::string store = folder_ + "/Scheduler/Nightly";
  for (int poll = 0; poll < 200 && !item.GetExitCode(); ++poll) ::usleep(20000);
  EXPECT_EQ(item.GetExitCode(), std::optional<int>(0));
  EXPECT_EQ(::access((store + ".lock").c_str(), F_OK), 0);
  EXPECT_TRUE(DeleteTask(scheduler, u"Nightly"));
  EXPECT_NE(::stat(task_file.c_str(), &st), 0);
  EXPECT_NE(::access((store + ".lock").c_str(), F_OK), 0);
  EXPECT_NE(::access((store + ".run").c_str(), F_OK), 0);
  EXPECT_EQ(Crontab().find("Nightly"), std::string::npos);
  EXPECT_EQ(StatusText(sched::SCHED_S_TASK_RUNNING), u"Running");
  EXPECT_EQ(StatusText(sched::SCHED_S_TASK_READY), u"Ready");
  EXPECT_EQ(StatusText(sched::SCHED_S_TASK_DISABLED), u"Disabled");
}

// An existing task opened in the editor keeps its triggers unless they were touched; deleting
// the only one removes the item's crontab line.
TEST_F(RegistrationTest, ExistingTaskKeepsOrDropsItsTriggers) {
  StartCron();
  ASSERT_TRUE(NewTask(u"Nightly")->RegisterTask()) << LastMessage().ToUtf8();
  const CString store = CString(folder_ + "/Scheduler");
  auto open = [&] {
    auto editor = std::make_unique<CTaskSchedulerDlg>(services_, u"Nightly");
    editor->m_scheduler = sched::Scheduler(store, CString(user_));
    editor->OnInitDialog();
    return editor;
  };
  auto untouched = open();
  EXPECT_EQ(untouched->m_actions.GetSize(), 1);
  ASSERT_EQ(untouched->m_triggers.size(), 1u);
  EXPECT_TRUE(untouched->OnOK());
  EXPECT_NE(Crontab().find("# Nightly\n5 7 * * *"), std::string::npos);

  auto dropped = open();
  dropped->m_nSelTrigger = 0;
  dropped->OnDeleteTrigger();
  EXPECT_TRUE(dropped->OnOK());
  EXPECT_NE(Crontab().find("# Nightly\n"), std::string::npos);
  EXPECT_EQ(Crontab().find("5 7 * * *"), std::string::npos);
}

}  // namespace
