#include "platform/scheduler/scheduler.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/scheduler/cron_block.h"

namespace pelmaris::scheduler {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

TASK_TRIGGER Daily(int hour, int minute) {
  TASK_TRIGGER t;
  std::memset(&t, 0, sizeof t);
  t.cbTriggerSize = sizeof t;
  t.TriggerType = TASK_TIME_TRIGGER_DAILY;
  t.Type.Daily.DaysInterval = 1;
  t.wStartHour = static_cast<std::uint16_t>(hour);
  t.wStartMinute = static_cast<std::uint16_t>(minute);
  return t;
}

TEST(WorkItemName, Table) {
  struct Case {
    CString name;
    bool valid;
  };
  const Case cases[] = {
      {u"Nightly", true},           {u"Sales 2024 (full)", true}, {u"", false},
      {u"a/b", false},              {u"..", false},               {u"a..b", false},
      {u"line\nbreak", false},      {u"tab\there", false},        {CString(u'x', 200), true},
      {CString(u'x', 201), false},  {u"Größe", true},             {u".hidden", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.ToUtf8());
    EXPECT_EQ(IsValidWorkItemName(c.name), c.valid);
  }
  EXPECT_EQ(StripJobSuffix(u"Nightly.JOB"), u"Nightly");
  EXPECT_EQ(StripJobSuffix(u"job"), u"job");
}

TEST(SplitParameters, Table) {
  struct Case {
    CString parameters;
    std::optional<std::vector<CString>> expected;
  };
  const Case cases[] = {
      {u"", std::vector<CString>{}},
      {u"  a   b ", std::vector<CString>{u"a", u"b"}},
      {u"\"/x/my file.task\"", std::vector<CString>{u"/x/my file.task"}},
      {u"/build \"a b\"c d", std::vector<CString>{u"/build", u"a bc", u"d"}},
      {u"\"\" x", std::vector<CString>{u"", u"x"}},
      {u"\"odd", std::nullopt},
      {u"a \"b\" \"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameters.ToUtf8());
    EXPECT_EQ(SplitParameters(c.parameters), c.expected);
  }
}

// A real crontab: as root a throwaway user's, else the caller's own, restored afterwards.
class CrontabTest : public testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/pmsched.XXXXXX";
    folder_ = ::mkdtemp(templ);
    store_ = folder_ + "/Scheduler";
    if (::geteuid() == 0) {
      user_ = "pmtask" + std::to_string(::getpid());
      ASSERT_EQ(Shell("useradd -M -d /tmp -s /bin/sh " + user_), 0);
    } else {
      saved_ = CrontabText();
      had_crontab_ = Shell("crontab -l >/dev/null 2>&1") == 0;
    }
  }
  void TearDown() override {
    if (!user_.empty()) {
      Shell("crontab -u " + user_ + " -r >/dev/null 2>&1; userdel " + user_);
    } else if (had_crontab_) {
      std::ofstream(folder_ + "/saved") << saved_;
      Shell("crontab " + folder_ + "/saved");
      EXPECT_EQ(CrontabText(), saved_);
    } else {
      Shell("crontab -r >/dev/null 2>&1");
    }
    Shell("rm -rf " + folder_);
  }
  std::string CrontabText() {
    std::string out = folder_ + "/out";
    Shell("crontab " + UserOption() + "-l >" + out + " 2>/dev/null");
    return Slurp(out);
  }
  void InstallCrontab(const std::string& text) {
    std::ofstream(folder_ + "/in", std::ios::binary) << text;
    ASSERT_EQ(Shell("crontab " + UserOption() + folder_ + "/in"), 0);
  }
  std::string UserOption() const { return user_.empty() ? "" : "-u " + user_ + " "; }
  Scheduler MakeScheduler() const { return Scheduler(CString(store_), CString(user_)); }

  WorkItem SaveItem(const CString& name, std::vector<TASK_TRIGGER> triggers) {
    Scheduler scheduler = MakeScheduler();
    WorkItem item;
    EXPECT_TRUE(scheduler.NewWorkItem(name, item).Succeeded());
    item.application = u"/opt/pel maris/task";
    item.parameters = u"\"/data/it's 100%.task\"";
    item.working_folder = CString(folder_);
    item.comment = u"Pelmaris Task";
    item.triggers = std::move(triggers);
    Result saved = item.Save();
    EXPECT_TRUE(saved.Succeeded()) << saved.text.ToUtf8();
    return item;
  }

  std::string folder_;
  std::string store_;
  std::string user_;
  std::string saved_;
  bool had_crontab_ = false;
};

TEST_F(CrontabTest, StoreRoundTripsAndIsPrivate) {
  WorkItem saved = SaveItem(u"Nightly", {Daily(7, 5), Daily(23, 59)});
  struct stat st{};
  ASSERT_EQ(::stat((store_ + "/Nightly.job").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(store_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  Scheduler scheduler = MakeScheduler();
  WorkItem again;
  EXPECT_EQ(scheduler.NewWorkItem(u"Nightly", again).code, E_FILE_EXISTS);
  ASSERT_TRUE(scheduler.Activate(u"Nightly.JOB", again).Succeeded());
  EXPECT_EQ(again.application, saved.application);
  EXPECT_EQ(again.parameters, saved.parameters);
  EXPECT_EQ(again.comment, u"Pelmaris Task");
  ASSERT_EQ(again.triggers.size(), 2u);
  EXPECT_EQ(std::memcmp(&again.triggers[1], &saved.triggers[1], sizeof(TASK_TRIGGER)), 0);
  EXPECT_EQ(scheduler.NewWorkItem(u"a/b", again).code, E_INVALID_NAME);
  EXPECT_FALSE(scheduler.Activate(u"missing", again).Succeeded());
}

TEST_F(CrontabTest, ProjectionKeepsForeignLinesByteForByte) {
  const std::string foreign = "# my own\nMAILTO=\"\"\n0 1 * * * date +\\%T >> /tmp/x\n";
  InstallCrontab(foreign);
  SaveItem(u"B item", {Daily(7, 5)});
  SaveItem(u"A item", {});
  Scheduler scheduler = MakeScheduler();
  WorkItem item;
  ASSERT_TRUE(scheduler.Activate(u"B item", item).Succeeded());
  ASSERT_TRUE(item.Save().Succeeded());
  const std::string text = CrontabText();
  EXPECT_EQ(text.substr(0, foreign.size()), foreign);
  const std::string expected_line =
      "5 7 * * * cd '" + folder_ + "' && flock -n '" + store_ + "/B item.lock' '/opt/pel maris/task' '/data/it'\\''s 100\\%.task'";
  EXPECT_NE(text.find("# A item\n# B item\n"), std::string::npos) << text;
  EXPECT_NE(text.find(expected_line), std::string::npos) << text;
  ASSERT_TRUE(item.Save().Succeeded());
  EXPECT_EQ(CrontabText(), text);  // saving twice changes nothing

  ASSERT_TRUE(scheduler.Delete(u"B item.job").Succeeded());
  EXPECT_EQ(CrontabText().find("B item"), std::string::npos);
  ASSERT_TRUE(scheduler.Delete(u"A item").Succeeded());
  EXPECT_EQ(CrontabText(), foreign);
  EXPECT_TRUE(scheduler.Enum().empty());
}

TEST_F(CrontabTest, DamagedBlockChangesNothing) {
  const std::string damaged = std::string(kCronBlockBegin) + "\n0 1 * * * x\n";
  InstallCrontab(damaged);
  Scheduler scheduler = MakeScheduler();
  WorkItem item;
  ASSERT_TRUE(scheduler.NewWorkItem(u"N", item).Succeeded());
  item.application = u"/bin/true";
  Result saved = item.Save();
  EXPECT_EQ(saved.text, u"The crontab holds a damaged Pelmaris block; nothing was changed.");
  EXPECT_EQ(CrontabText(), damaged);
  EXPECT_TRUE(scheduler.Enum().empty());  // no item file left behind
}

TEST_F(CrontabTest, DamagedItemFailsClearlyAndOthersKeepTheirLines) {
  SaveItem(u"Good", {Daily(7, 5)});
  SaveItem(u"Bad", {Daily(8, 0)});
  std::ofstream(store_ + "/Bad.job", std::ios::binary | std::ios::trunc) << "garbage";
  Scheduler scheduler = MakeScheduler();
  WorkItem item;
  Result activated = scheduler.Activate(u"Bad", item);
  EXPECT_EQ(activated.code, E_BAD_FORMAT);
  EXPECT_NE(activated.text.Find(u"damaged"), -1) << activated.text.ToUtf8();
  ASSERT_TRUE(scheduler.Activate(u"Good", item).Succeeded());
  ASSERT_TRUE(item.Save().Succeeded());
  EXPECT_NE(CrontabText().find("# Good\n5 7 * * *"), std::string::npos);
}

TEST_F(CrontabTest, RunIsDetachedAndDoesNotStartTwice) {
  Scheduler scheduler = MakeScheduler();
  WorkItem item;
  ASSERT_TRUE(scheduler.NewWorkItem(u"Sleeper", item).Succeeded());
  item.application = u"/bin/sh";
  item.parameters = u"-c \"echo run >> runs.txt; sleep 2\"";
  item.working_folder = CString(folder_);
  ASSERT_TRUE(item.Save().Succeeded());
  ASSERT_TRUE(item.Run().Succeeded());
  const std::string runs = folder_ + "/runs.txt";
  for (int poll = 0; poll < 500 && Slurp(runs).empty(); ++poll) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(item.GetStatus(), SCHED_S_TASK_RUNNING);
  ASSERT_TRUE(item.Run().Succeeded());
  for (int poll = 0; poll < 500 && item.GetStatus() == SCHED_S_TASK_RUNNING; ++poll) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(item.GetStatus(), SCHED_S_TASK_READY);
  EXPECT_EQ(Slurp(runs), "run\n");
}

}  // namespace
}  // namespace pelmaris::scheduler
