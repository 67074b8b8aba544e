#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/core/ui_services.h"
#include "task/CTaskSchedulerDlg.h"

namespace {

namespace sched = pelmaris::scheduler;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const char kNoCron[] =
    "Could not start the 'Schedule' service.\r\n\r\nNo cron daemon (cron or crond) is running on this machine.";

// Registration against the real crontab of a throwaway user, with a cron daemon running (started
// here when none runs, and stopped by its pid).
class RegistrationTest : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a throwaway crontab user";
    char templ[] = "/tmp/pmreg.XXXXXX";
    folder_ = ::mkdtemp(templ);
    ::setenv("XDG_DATA_HOME", folder_.c_str(), 1);
    user_ = "pmreg" + std::to_string(::getpid());
    ASSERT_EQ(std::system(("useradd -M -d /tmp -s /bin/sh " + user_).c_str()), 0);
    pelmaris::core::GetHeadlessUiServices().ClearMessages();
  }
  void TearDown() override {
    if (folder_.empty()) return;
    StopCron();
    std::system(("crontab -u " + user_ + " -r >/dev/null 2>&1; userdel " + user_ + "; rm -rf " + folder_).c_str());
    ::unsetenv("XDG_DATA_HOME");
  }
  void StartCron() {
    if (sched::IsCronRunning()) return;
    cron_pid_ = ::fork();
    if (cron_pid_ == 0) {
      ::execl("/usr/sbin/cron", "cron", "-f", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int poll = 0; poll < 200 && !sched::IsCronRunning(); ++poll) ::usleep(10000);
  }
  void StopCron() {
    if (cron_pid_ <= 0) return;
    ::kill(cron_pid_, SIGTERM);
    ::waitpid(cron_pid_, nullptr, 0);
    cron_pid_ = -1;
  }
  std::unique_ptr<CTaskSchedulerDlg> NewTask(const CString& name) {
    auto dlg = std::make_unique<CTaskSchedulerDlg>();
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
  std::string Crontab() {
    std::string out = folder_ + "/crontab.txt";
    std::system(("crontab -u " + user_ + " -l >" + out + " 2>/dev/null").c_str());
    return Slurp(out);
  }
  CString LastMessage() {
    auto messages = pelmaris::core::GetHeadlessUiServices().GetMessages();
    return messages.empty() ? CString() : messages.back().text;
  }

  pid_t cron_pid_ = -1;
  std::string folder_;
  std::string user_;
};

TEST_F(RegistrationTest, BadNamesAndMissingCronWriteNothing) {
  for (const CString& name : {CString(u""), CString(u"a/b"), CString(u".."), CString(u"two\nlines")}) {
    SCOPED_TRACE(name.ToUtf8());
    auto dlg = NewTask(name);
    EXPECT_FALSE(dlg->RegisterTask());
    EXPECT_EQ(LastMessage(), u"Please enter a valid name for this new task.");
  }
  if (!sched::IsCronRunning()) {
    auto dlg = NewTask(u"Nightly");
    EXPECT_FALSE(dlg->RegisterTask());
    EXPECT_EQ(LastMessage(), kNoCron);
  }
  struct stat st{};
  EXPECT_NE(::stat((folder_ + "/Pelmaris/Tasks/Nightly.task").c_str(), &st), 0);
  EXPECT_EQ(Crontab(), "");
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

  EXPECT_TRUE(DeleteTask(scheduler, u"Nightly"));
  EXPECT_NE(::stat(task_file.c_str(), &st), 0);
  EXPECT_EQ(Crontab().find("Nightly"), std::string::npos);
  EXPECT_EQ(StatusText(sched::SCHED_S_TASK_RUNNING), u"Running");
  EXPECT_EQ(StatusText(sched::SCHED_S_TASK_READY), u"");
}

// An existing task opened in the editor keeps its triggers unless they were touched; deleting
// the only one removes the item's crontab line.
TEST_F(RegistrationTest, ExistingTaskKeepsOrDropsItsTriggers) {
  StartCron();
  ASSERT_TRUE(NewTask(u"Nightly")->RegisterTask()) << LastMessage().ToUtf8();
  const CString store = CString(folder_ + "/Scheduler");
  auto open = [&] {
    auto editor = std::make_unique<CTaskSchedulerDlg>(u"Nightly");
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
