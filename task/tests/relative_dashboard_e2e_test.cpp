// A dashboard opened by a relative path, as `dashboard "Łódź dash/rt.dashboard"` opens it from
// the user's folder, then published with Copy To Folder and scheduled: the task names the file
// itself, so the run that cron starts in the Tasks folder finds it and copies the page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/engine/DashboardServices.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/shell/PublishCommands.h"
#include "platform/core/archive.h"
#include "platform/core/dialog_logic.h"
#include "platform/core/file.h"
#include "platform/core/profile.h"
#include "platform/core/tests/missing_peer.h"
#include "platform/core/tests/working_folder.h"
#include "platform/core/ui_services.h"
#include "platform/scheduler/tests/cron_line.h"
#include "platform/scheduler/tests/crontab_user.h"
#include "platform/scheduler/tests/desktop_settings.h"
#include "samples/foodmart/foodmart_project.h"
#include "task/CEveryDayDlg.h"
#include "task/CNewActionSheet.h"
#include "task/CTaskSchedulerDlg.h"
#include "task/CTaskServices.h"
#include "task/CtaskApp.h"
#include "task/tests/no_cron_daemon.h"
#include "task/tests/slurp.h"
#include "task/tests/typed_actions.h"

namespace {

namespace fs = std::filesystem;
namespace sched = pelmaris::scheduler;
using pelmaris::core::GetHeadlessModalRunner;
using pelmaris::core::GetHeadlessUiServices;

// The one task request file in folder; empty when there is none.
CString RequestIn(const CString& folder) {
  for (const auto& entry : fs::directory_iterator(folder.ToUtf8())) {
    if (entry.path().extension() == ".createtask") return CString(entry.path().string());
  }
  return {};
}

// The window's services as far as publishing asks for them: its long work runs in place.
const CDashboardServices& PublishingServices() {
  static const CDashboardServices services = [] {
    CDashboardServices made;
    made.interactiveWorkRunner = [](const CString&, const std::function<void()>& work) { work(); };
    return made;
  }();
  return services;
}

// A throwaway home with a desktop of its own (C locale, data and settings folders inside) and a
// real crontab whose lines the test runs itself, as cron would.
struct CronHome {
  explicit CronHome(const std::string& user)
      : home(MadeFolder(("/tmp/" + user + ".XXXXXX"))),
        crontab(user, home.string()),
        desktop({{"LANG", "C.UTF-8"},
                 {"XDG_DATA_HOME", (home / "data").string()},
                 {"XDG_CONFIG_HOME", (home / "config").string()}}) {}
  ~CronHome() { fs::remove_all(home); }

  static fs::path MadeFolder(std::string pattern) { return ::mkdtemp(pattern.data()); }

  // The crontab line of the stored work item, pointed first at the task program: test programs
  // live apart from it.
  std::string LineOf(const sched::Scheduler& scheduler, const CString& item_name) const {
    sched::WorkItem item;
    EXPECT_TRUE(scheduler.Activate(item_name, item).Succeeded());
    item.application = CString(PELMARIS_BIN_DIR "/task");
    EXPECT_TRUE(item.Save().Succeeded());
    return pelmaris::testing::CronLineOf(crontab.Text(), item_name.ToUtf8());
  }

  // Every run log of the work item, in one text.
  std::string RunLogOf(const std::string& item_name) const {
    std::string log;
    for (const auto& entry : fs::directory_iterator(home / "data" / "Pelmaris" / "Logs" / item_name)) {
      if (entry.path().extension() == ".txt") log += Slurp(entry.path());
    }
    return log;
  }

  const fs::path home;
  const pelmaris::testing::CrontabUser crontab;
  const pelmaris::testing::DesktopSettings desktop;
  const NoCronDaemon no_cron;  // the line runs here, as cron would run it
};

TEST(RelativeDashboardE2E, TheScheduledCopyOfADashboardOpenedByARelativePathRunsFromCron) {
  if (::geteuid() != 0) PELMARIS_MISSING_PEER("root, for a throwaway crontab user");
  const CronHome cron_home("pmrel");
  ASSERT_TRUE(cron_home.crontab.Ready());
  const fs::path& home = cron_home.home;
  fs::create_directories(home / "Łódź dash");
  fs::create_directories(home / "out");
  fs::create_directories(home / "elsewhere");
  const CString whole = CString((home / "Łódź dash" / "rt.dashboard").string());
  {
    CDashboardDoc saved;
    ASSERT_TRUE(saved.OnNewDocument());
    saved.m_dashboard.SetValue(IDS_TEMPLATE, u"<p>Sprzedaż [pelmarisvariable:projectname]</p>");
    ASSERT_TRUE(saved.OnSaveDocument(whole));
  }
  GetHeadlessModalRunner().Clear();
  GetHeadlessUiServices().ClearMessages();

  CDashboardDoc doc;
  doc.SetServices(PublishingServices());
  {
    const pelmaris::core::testing::WorkingFolder user_folder(home);
    // As the program's open does with the name of its command line.
    ASSERT_TRUE(doc.OnOpenDocument(u"Łódź dash/rt.dashboard"));
    doc.SetPathName(u"Łódź dash/rt.dashboard");
  }
  EXPECT_EQ(doc.GetPathName(), whole);

  // Copy To Folder on the folder of the last copy, typed relative to the dashboard's working
  // folder, Yes to scheduling, and the task program's New Action wizard.
  pelmaris::core::WriteProfileString(u"CopyToFolder", u"destFile", u"../out/[pelmarisvariable:projectname].htm");
  GetHeadlessModalRunner().QueueAnswer(IDOK);
  GetHeadlessUiServices().QueueAnswer(IDYES);  // "Success! ... run this task automatically?"
  {
    const pelmaris::core::testing::WorkingFolder other(home / "elsewhere");
    OnCopyToFolder(doc);
  }
  ASSERT_TRUE(fs::exists(home / "out" / "rt.htm"));
  EXPECT_EQ(pelmaris::core::GetProfileString(u"CopyToFolder", u"destFile"),
            CString((home / "out").string() + "/[pelmarisvariable:projectname].htm"));
  fs::remove(home / "out" / "rt.htm");
  // The task program beside a test program cannot be started: the request, which holds the
  // task's settings and a password where it has one, goes with the failed start. The request the
  // dashboard writes is what the task program would have been given.
  EXPECT_TRUE(RequestIn(doc.m_strTempFolder).IsEmpty()) << "a request no program took was left behind";
  const CString request = doc.m_strTempFolder + u"/0f3c.createtask";
  {
    CFile file(request, CFile::modeCreate | CFile::modeReadWrite);
    CArchive ar(&file, CArchive::store, 4096);
    ar << doc.GetPathName() << std::int32_t{0} << std::int32_t{3} << CString(u"typetask") << CString(u"copy")
       << CString(u"copyDependenciesToo") << CString(u"0") << CString(u"destFile")
       << pelmaris::core::GetProfileString(u"CopyToFolder", u"destFile");
    ar.Close();
  }
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& sheet = static_cast<CNewActionSheet&>(logic);
    sheet.m_taskPage.m_nChoice = 0;
    sheet.m_taskPage.m_strNewName = u"Morning";
    sheet.m_whenPage.m_bDays[1] = true;
  });
  const CTaskServices services;
  const sched::Scheduler scheduler(CString((home / "Scheduler").string()), CString(cron_home.crontab.Name()));
  ASSERT_TRUE(ImportTaskRequest(services, scheduler, request));

  const std::string line = cron_home.LineOf(scheduler, u"Morning");
  ASSERT_FALSE(line.empty()) << cron_home.crontab.Text();
  EXPECT_EQ(pelmaris::testing::RunAsCron(line, (home / "elsewhere").string()), 0) << line;
  EXPECT_TRUE(fs::exists(home / "out" / "rt.htm")) << line;
  const std::string log = cron_home.RunLogOf("Morning");
  EXPECT_NE(log.find("Copying report: " + whole.ToUtf8() + "\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Could not open"), std::string::npos) << log;
}

// Paths typed relative in the task program's actions, against the folder the user runs it from
// (a project "./ksales.cubproj", a dashboard and a destination folder), are stored whole: the run
// that cron starts from "/" builds the cube and copies the page instead of finding nothing.
TEST(RelativeDashboardE2E, ActionPathsTypedRelativeRunFromCron) {
  if (::geteuid() != 0) PELMARIS_MISSING_PEER("root, for a throwaway crontab user");
  const CronHome cron_home("pmrelact");
  ASSERT_TRUE(cron_home.crontab.Ready());
  const fs::path& home = cron_home.home;
  fs::create_directories(home / "Łódź dash");
  fs::create_directories(home / "out");
  {
    CDashboardDoc saved;
    ASSERT_TRUE(saved.OnNewDocument());
    saved.m_dashboard.SetValue(IDS_TEMPLATE, u"<p>Sprzedaż [pelmarisvariable:projectname]</p>");
    ASSERT_TRUE(saved.OnSaveDocument(CString((home / "Łódź dash" / "rt.dashboard").string())));
    SaveProjectFile(*MakeFoodMartProject(CString(PELMARIS_FOODMART_DIR)), CString((home / "ksales.cubproj").string()));
  }
  GetHeadlessModalRunner().Clear();
  GetHeadlessUiServices().ClearMessages();

  const CTaskServices services;
  const sched::Scheduler scheduler(CString((home / "Scheduler").string()), CString(cron_home.crontab.Name()));
  {
    const pelmaris::core::testing::WorkingFolder user_folder(home);
    CTaskSchedulerDlg editor(services);
    editor.m_scheduler = scheduler;
    editor.OnInitDialog();
    AddRebuildAction(editor, u"./ksales.cubproj");
    AddCopyAction(editor, u"Łódź dash/rt.dashboard", u"out/[pelmarisvariable:projectname].htm");
    GetHeadlessModalRunner().QueueAnswer(IDOK);
    editor.OnAddTrigger(CTaskSchedulerDlg::ID_TRIGGER_DAILY);
    editor.m_taskName = u"Relative";
    ASSERT_TRUE(editor.OnOK()) << (GetHeadlessUiServices().GetMessages().empty() ? std::string()
                                                                                 : GetHeadlessUiServices().GetMessages().back().text.ToUtf8());
  }
  const std::string line = cron_home.LineOf(scheduler, u"Relative");
  ASSERT_FALSE(line.empty()) << cron_home.crontab.Text();
  EXPECT_EQ(pelmaris::testing::RunAsCron(line, "/"), 0) << line;
  EXPECT_TRUE(fs::exists(home / "out" / "rt.htm")) << line;
  const std::string log = cron_home.RunLogOf("Relative");
  EXPECT_NE(log.find("Building cube: " + (home / "ksales.cubproj").string() + "\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Successful\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Copying report: " + (home / "Łódź dash" / "rt.dashboard").string() + "\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("cannot be opened"), std::string::npos) << log;
}

// Scheduling asks to save a dashboard changed since its last save, as one never saved: the
// scheduled run reads the saved file. Cancel schedules nothing.
TEST(RelativeDashboardE2E, ChangedDashboardIsSavedBeforeItIsScheduled) {
  char pattern[] = "/tmp/pmsavesched.XXXXXX";
  const fs::path home = ::mkdtemp(pattern);
  const pelmaris::testing::DesktopSettings desktop(
      {{"LANG", "C.UTF-8"}, {"XDG_DATA_HOME", (home / "data").string()}, {"XDG_CONFIG_HOME", (home / "config").string()}});
  fs::create_directories(home / "out");
  const CString path = CString((home / "rt.dashboard").string());
  {
    CDashboardDoc saved;
    ASSERT_TRUE(saved.OnNewDocument());
    saved.m_dashboard.SetValue(IDS_TEMPLATE, u"<p>old</p>");
    ASSERT_TRUE(saved.OnSaveDocument(path));
  }
  CDashboardDoc doc;
  doc.SetServices(PublishingServices());
  ASSERT_TRUE(doc.OnOpenDocument(path));
  doc.SetPathName(path);
  pelmaris::core::WriteProfileString(u"CopyToFolder", u"destFile", CString((home / "out" / "rt.htm").string()));
  const CString save_first = u"You need to save the dashboard project first.";
  const auto count = [](const CString& text) {
    int found = 0;
    for (const auto& message : GetHeadlessUiServices().GetMessages()) found += message.text == text ? 1 : 0;
    return found;
  };
  for (const int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer);
    doc.m_dashboard.SetValue(IDS_TEMPLATE, u"<p>new</p>");
    doc.SetModifiedFlag(true);
    GetHeadlessModalRunner().Clear();
    GetHeadlessUiServices().ClearMessages();
    GetHeadlessModalRunner().QueueAnswer(IDOK);  // the Copy To Folder dialog
    GetHeadlessUiServices().QueueAnswer(IDYES);  // "Success! ... run this task automatically?"
    GetHeadlessUiServices().QueueAnswer(answer);
    OnCopyToFolder(doc);
    EXPECT_EQ(count(save_first), 1);
    EXPECT_EQ(doc.IsModified(), answer != IDOK);
    CDashboardDoc on_disk;
    ASSERT_TRUE(on_disk.OnOpenDocument(path));
    EXPECT_EQ(on_disk.m_dashboard.GetValue(IDS_TEMPLATE), answer == IDOK ? u"<p>new</p>" : u"<p>old</p>");
  }
  // Saved and unchanged: nothing to ask.
  GetHeadlessUiServices().ClearMessages();
  GetHeadlessModalRunner().QueueAnswer(IDOK);
  GetHeadlessUiServices().QueueAnswer(IDYES);
  OnCopyToFolder(doc);
  EXPECT_EQ(count(save_first), 0);
  fs::remove_all(home);
}

}  // namespace
