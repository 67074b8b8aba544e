#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/scheduler/scheduler.h"
#include "task/CTaskActions.h"
#include "task/CTaskTrigger.h"
#include "platform/core/tests/missing_peer.h"
#include "platform/scheduler/tests/cron_daemon.h"
#include "platform/scheduler/tests/crontab_user.h"
#include "task/tests/slurp.h"

namespace {

namespace sched = pelmaris::scheduler;

// A task registered for two minutes ahead runs under the real cron daemon, as a throwaway user.
TEST(TaskCronEndToEnd, ScheduledTaskRunsUnderCron) {
  if (::geteuid() != 0) PELMARIS_MISSING_PEER("root, for a throwaway crontab user");
  char templ[] = "/tmp/pmcrone2e.XXXXXX";
  const std::string home = ::mkdtemp(templ);
  const pelmaris::testing::CrontabUser crontab("pmcron", home);
  ASSERT_TRUE(crontab.Ready());
  const std::string user = crontab.Name();
  ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);

  CTaskActions actions;
  auto command = CTaskActions::NewAction(TASK_ACTION_COMMAND);
  command->target = u"printf ok > out.txt; exit 0";
  actions.Add(std::move(command));
  SaveTaskFile(CString(home + "/Sales.task"), actions);

  sched::Scheduler scheduler(CString(home + "/Scheduler"), CString(user));
  sched::WorkItem item;
  ASSERT_TRUE(scheduler.NewWorkItem(u"Sales", item).Succeeded());
  item.application = CString(PELMARIS_BIN_DIR "/task");
  item.parameters = CString("\"" + home + "/Sales.task\"");
  item.working_folder = CString(home);
  CTaskTrigger trigger(1);
  std::time_t ahead = std::time(nullptr) + 120;
  std::tm local{};
  ::localtime_r(&ahead, &local);
  trigger.m_trigger.wStartHour = static_cast<std::uint16_t>(local.tm_hour);
  trigger.m_trigger.wStartMinute = static_cast<std::uint16_t>(local.tm_min);
  item.triggers = {trigger.m_trigger};
  ASSERT_TRUE(item.Save().Succeeded());
  std::system(("chown -R " + user + " " + home + "; chmod 755 " + home).c_str());

  pelmaris::testing::CronDaemon cron;
  cron.Start();
  for (int poll = 0; poll < 240 && Slurp(home + "/out.txt").empty(); ++poll) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));  // the log's last line follows the command
  EXPECT_EQ(Slurp(home + "/out.txt"), "ok");
  std::system(("cat " + home + "/data/Pelmaris/Logs/Sales/*.txt > " + home + "/log.txt 2>/dev/null").c_str());
  EXPECT_NE(Slurp(home + "/log.txt").find("Return code: 0\r\n"), std::string::npos) << Slurp(home + "/log.txt");

  cron.Stop();
  std::system(("rm -rf " + home).c_str());
  ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
