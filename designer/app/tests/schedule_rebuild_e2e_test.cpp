// A rebuild scheduled from the designer on a German or Polish desktop, its crontab line run as
// cron runs it, against the designer's own build on that desktop: the real program, script
// host and cube engine, and a real crontab (a throwaway user's as root, else the caller's own).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "designer/cube_build/TaskSchedulerDlg.h"
#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/shell/CubeObjectBuilders.h"
#include "platform/core/program_folder.h"
#include "platform/core/tests/missing_peer.h"
#include "platform/core/ui_services.h"
#include "platform/scheduler/tests/cron_line.h"
#include "platform/scheduler/tests/crontab_user.h"
#include "platform/scheduler/tests/desktop_settings.h"
#include "samples/foodmart/foodmart_project.h"

namespace schedule_rebuild_e2e {

namespace sched = pelmaris::scheduler;
using pelmaris::testing::DesktopSettings;

// Compiles the locale (e.g. "pl_PL") in UTF-8 into the folder, for a LOCPATH: the machine
// need not have it. False when localedef could not.
bool CompileLocale(const std::filesystem::path& folder, const std::string& locale) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path target = folder / (locale + ".UTF-8");
  // localedef ends with 1 on mere warnings: the compiled month names are what counts.
  std::system(("localedef -i " + locale + " -f UTF-8 '" + target.string() + "' >/dev/null 2>&1").c_str());
  return std::filesystem::exists(target / "LC_TIME");
}

// Sales of one month each in a text file, and the designer's time levels "Month name" and
// "Year-Month" over the first day of the month.
std::unique_ptr<CTarnwickDoc> MakeMonthProject(const TempFolder& folder) {
  std::string rows = "Month;Amount\r\n";
  for (int month = 1; month <= 12; ++month) rows += std::to_string(month) + ";" + std::to_string(month * 10) + "\r\n";
  WriteBytes(folder.File("sales.csv"), rows);
  auto doc = std::make_unique<CTarnwickDoc>();
  CQuery* query = AddQuery(*doc, u"Sales");
  CTable* table = AddTextTable(*query, u"sales.csv", {folder.File("sales.csv")}, u";");
  table->m_strCharacterSet = u"UTF-8";
  AddField(*table, u"Month", kAdDouble);
  AddField(*table, u"Amount", kAdDouble);
  CDimension* months = AddDimension(*doc, u"Month");
  for (const char16_t* keyword : {u"month", u"yearmonth"}) {
    const std::optional<CTimeLevelTemplate> level = FindTimeLevelTemplate(keyword);
    AddLevel(*months, level->name, query, ExpandTimeLevelText(level->expression, u"DateSerial(2024,{sales.csv}.{Month},1)"),
             level->valueType);
  }
  AddMeasure(*doc, u"Amount", u"Sum", query, u"{sales.csv}.{Amount}");
  return doc;
}

// Every member of the Month dimension, one "level:name" a line.
std::string MonthMembers(const TempFolder& folder, const CString& cube) {
  const auto [exit_code, output] = RunScript(
      folder, "Set k = CreateObject(\"ADOMD.Catalog\")\r\nk.ActiveConnection = \"PROVIDER=MSOLAP.2; DATA SOURCE=" +
                  cube.ToUtf8() +
                  "\"\r\nFor Each l In k.CubeDefs(0).Dimensions(\"Month\").Hierarchies(0).Levels\r\n"
                  "  For Each m In l.Members\r\n    WScript.Echo l.Name & \":\" & m.Name\r\n  Next\r\nNext\r\n");
  EXPECT_EQ(exit_code, 0) << output;
  return output;
}

struct DesktopCase {
  const char* locale;
  const char* january;  // a month name only this locale writes; empty: any but the C locale's
};

class ScheduledRebuildInTheDesktopsLocale : public testing::TestWithParam<DesktopCase> {};

TEST_P(ScheduledRebuildInTheDesktopsLocale, BuildsTheMembersOfTheDesignersOwnBuild) {
  const DesktopCase& desktop_case = GetParam();
  TempFolder home;
  if (!CompileLocale(home.Path() / "locales", desktop_case.locale)) {
    PELMARIS_MISSING_PEER(std::string("localedef able to compile ") + desktop_case.locale + ".UTF-8");
  }
  const pelmaris::testing::CrontabUser crontab("pmmonth", home.Str().ToUtf8());
  ASSERT_TRUE(crontab.Ready());
  std::filesystem::create_directory(home.Path() / "project");
  const CString project = home.File("project/sales.cubproj");
  const CString cube = home.File("project/sales.cub");
  auto doc = MakeMonthProject(home);
  SaveProjectFile(*doc, project);

  const std::string locale = std::string(desktop_case.locale) + ".UTF-8";
  const DesktopSettings desktop({{"LANG", locale},
                                 {"LOCPATH", (home.Path() / "locales").string()},
                                 {"XDG_DATA_HOME", (home.Path() / "data").string()},
                                 {"XDG_CONFIG_HOME", (home.Path() / "config").string()}});
  // The designer's own build, on the desktop.
  pelmaris::core::ProcessOptions options;
  options.argv = {CString(PELMARIS_BIN_DIR) + u"/tarnwick", u"/build", project, u"/log:" + home.File("own.log")};
  options.environment = {{u"DISPLAY", u""}};
  pelmaris::core::Process designer;
  ASSERT_TRUE(designer.Start(options));
  ASSERT_EQ(designer.Wait(), 102) << ReadBytes(home.File("own.log"));
  const std::string own = MonthMembers(home, cube);
  ASSERT_GE(std::count(own.begin(), own.end(), '\n'), 24) << own;  // twelve months on each level
  EXPECT_EQ(own.find("January"), std::string::npos) << "the locale did not reach the build:\n" << own;
  if (*desktop_case.january) {
    EXPECT_NE(own.find(std::string(":") + desktop_case.january + "\r\n"), std::string::npos) << own;
  }
  std::filesystem::remove(cube.ToUtf8());

  // The same project scheduled from the designer, and its line run as cron runs it.
  pelmaris::core::GetHeadlessUiServices().ClearMessages();
  CTaskSchedulerDlg dlg{sched::Scheduler(home.File("data/Pelmaris/Scheduler"), CString(crontab.Name()))};
  ASSERT_TRUE(RegisterScheduledRebuild(dlg, project, u"sales"));
  {
    // The item names the designer beside the running program, and test programs live in a
    // folder of their own: the path changes as in the item's properties, on a desktop in
    // another locale, which keeps the settings of the desktop that scheduled it.
    const DesktopSettings elsewhere(DesktopSettings::Settings{{"LANG", "C.UTF-8"}});
    sched::WorkItem item;
    ASSERT_TRUE(dlg.m_scheduler.Activate(u"Pelmaris - sales", item).Succeeded());
    ASSERT_EQ(item.application, pelmaris::core::GetSiblingProgramPath(u"tarnwick"));
    item.application = CString(PELMARIS_BIN_DIR) + u"/tarnwick";
    ASSERT_TRUE(item.Save().Succeeded());
  }
  const std::string line = pelmaris::testing::CronLineOf(crontab.Text(), "Pelmaris - sales");
  ASSERT_FALSE(line.empty()) << crontab.Text();
  ASSERT_EQ(pelmaris::testing::RunAsCron(line, home.Str().ToUtf8()), 0) << line;
  sched::WorkItem item;
  ASSERT_TRUE(dlg.m_scheduler.Activate(u"Pelmaris - sales", item).Succeeded());
  ASSERT_EQ(item.GetExitCode(), std::optional<int>(102)) << line;
  EXPECT_EQ(MonthMembers(home, cube), own) << line;
}

INSTANTIATE_TEST_SUITE_P(Desktops, ScheduledRebuildInTheDesktopsLocale,
                         testing::Values(DesktopCase{"de_DE", "Januar"}, DesktopCase{"pl_PL", ""}),
                         [](const testing::TestParamInfo<DesktopCase>& info) { return std::string(info.param.locale); });

}  // namespace schedule_rebuild_e2e
