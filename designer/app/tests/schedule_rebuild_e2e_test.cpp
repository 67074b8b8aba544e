// A rebuild scheduled from the designer on a German or Polish desktop, its crontab line run as
// a cron with a locale of its own runs it, against the designer's own build on that desktop; a
// rebuild over a data source the desktop finds through ODBCINI, what its line keeps when the
// source is gone, and a bank's exact figures from PostgreSQL through one: the real program,
// script host and cube engine, and a real crontab (a throwaway user's as root, else the
// caller's own).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "designer/app/tests/numbers_facts.h"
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
using pelmaris::data::testing::PostgresServer;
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
std::unique_ptr<CTarnwickDoc> MakeMonthProject(const CString& csv) {
  std::string rows = "Month;Amount\r\n";
  for (int month = 1; month <= 12; ++month) rows += std::to_string(month) + ";" + std::to_string(month * 10) + "\r\n";
  WriteBytes(csv, rows);
  auto doc = std::make_unique<CTarnwickDoc>();
  CQuery* query = AddQuery(*doc, u"Sales");
  CTable* table = AddTextTable(*query, u"sales.csv", {csv}, u";");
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

// Every member of the dimension, one "level:name" a line.
std::string Members(const TempFolder& folder, const CString& cube, const std::string& dimension = "Month") {
  const auto [exit_code, output] = RunScript(
      folder, "Set k = CreateObject(\"ADOMD.Catalog\")\r\nk.ActiveConnection = \"PROVIDER=MSOLAP.2; DATA SOURCE=" +
                  cube.ToUtf8() + "\"\r\nFor Each l In k.CubeDefs(0).Dimensions(\"" + dimension +
                  "\").Hierarchies(0).Levels\r\n"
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
  auto doc = MakeMonthProject(home.File("sales.csv"));
  SaveProjectFile(*doc, project);

  // The desktop names its date locale beside its language, as a Polish desktop does.
  const std::string locale = std::string(desktop_case.locale) + ".UTF-8";
  const DesktopSettings desktop({{"LANG", locale},
                                 {"LC_TIME", locale},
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
  const std::string own = Members(home, cube);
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
  // Debian's cron starts its lines in the machine's locale (/etc/default/locale).
  ASSERT_EQ(pelmaris::testing::RunAsCron(line, home.Str().ToUtf8(), {"LANG=C.UTF-8", "LC_TIME=C.UTF-8"}), 0) << line;
  sched::WorkItem item;
  ASSERT_TRUE(dlg.m_scheduler.Activate(u"Pelmaris - sales", item).Succeeded());
  ASSERT_EQ(item.GetExitCode(), std::optional<int>(102)) << line;
  EXPECT_EQ(Members(home, cube), own) << line;
}

// Sales by product in a SQLite database that the data source "pm sales" of the ODBC file names.
void WriteShop(const std::string& database, const std::string& odbc_ini) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE sales (product VARCHAR(40), amount NUMERIC(12,3));"
                         "INSERT INTO sales VALUES ('Łódź bread', 1.5), ('Ørsted tea', 2.25), ('Ørsted tea', 3);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  std::filesystem::create_directories(std::filesystem::path(odbc_ini).parent_path());
  std::ofstream(odbc_ini, std::ios::binary) << "[pm sales]\nDriver = SQLite3\nDatabase = " << database << "\n";
}

// The project's rebuild scheduled from the designer on the running desktop, its item pointed at
// the designer beside the tests as in the locale test above; the item and its crontab line.
void ScheduleRebuild(const TempFolder& home, const pelmaris::testing::CrontabUser& crontab, const CString& project,
                     const CString& cube_name, sched::WorkItem& item, std::string& line) {
  pelmaris::core::GetHeadlessUiServices().ClearMessages();
  CTaskSchedulerDlg dlg{sched::Scheduler(home.File("store/Scheduler"), CString(crontab.Name()))};
  ASSERT_TRUE(RegisterScheduledRebuild(dlg, project, cube_name));
  ASSERT_TRUE(dlg.m_scheduler.Activate(u"Pelmaris - " + cube_name, item).Succeeded());
  item.application = CString(PELMARIS_BIN_DIR) + u"/tarnwick";
  ASSERT_TRUE(item.Save().Succeeded());
  line = pelmaris::testing::CronLineOf(crontab.Text(), "Pelmaris - " + cube_name.ToUtf8());
  ASSERT_FALSE(line.empty()) << crontab.Text();
}

// The designer's unattended build of project, started by the desktop (its settings in this
// process's environment), its errors in own.err; its exit code.
int DesignersOwnBuild(const TempFolder& home, const CString& project) {
  pelmaris::core::ProcessOptions options;
  options.argv = {CString(PELMARIS_BIN_DIR) + u"/tarnwick", u"/build", project};
  options.environment = {{u"DISPLAY", u""}, {u"HOME", home.Str()}};
  options.stderr_file = home.File("own.err");
  pelmaris::core::Process designer;
  return designer.Start(options) ? designer.Wait() : -1;
}

// A project, its text data and its cube in a folder whose Linux name holds "\": the designer's
// own build and the scheduled rebuild's line both use the folder as named, never a "bs/dir" of
// their own making.
TEST(ScheduledRebuildInABackslashFolder, BuildsInTheFolderAsNamed) {
  TempFolder home;
  const pelmaris::testing::CrontabUser crontab("pmbslash", home.Str().ToUtf8());
  ASSERT_TRUE(crontab.Ready());
  const std::filesystem::path folder = home.Path() / "work/bs\\dir";
  std::filesystem::create_directories(folder);
  const CString project = CString((folder / "sales.cubproj").string());
  const CString cube = CString((folder / "sales.cub").string());
  SaveProjectFile(*MakeMonthProject(CString((folder / "sales.csv").string())), project);
  const DesktopSettings desktop({{"LANG", "C.UTF-8"}, {"XDG_DATA_HOME", (home.Path() / "data").string()}});

  ASSERT_EQ(DesignersOwnBuild(home, project), 102) << ReadBytes(home.File("own.err"));
  const std::string own = Members(home, cube);
  ASSERT_GE(std::count(own.begin(), own.end(), '\n'), 24) << own;
  std::filesystem::remove(cube.ToUtf8());

  sched::WorkItem item;
  std::string line;
  ASSERT_NO_FATAL_FAILURE(ScheduleRebuild(home, crontab, project, u"sales", item, line));
  ASSERT_NE(pelmaris::testing::CronScriptOf(line).find("bs\\dir/sales.cubproj"), std::string::npos) << line;
  ASSERT_EQ(pelmaris::testing::RunAsCron(line, home.Str().ToUtf8()), 0) << line;
  ASSERT_EQ(item.GetExitCode(), std::optional<int>(102)) << item.GetLastRunOutput().ToUtf8();
  EXPECT_EQ(Members(home, cube), own);
  EXPECT_FALSE(std::filesystem::exists(home.Path() / "work/bs"));
}

// A desktop that finds its data sources through ODBCINI, in a folder whose name is not UTF-8,
// and keeps its data in such a folder too (which the programs refuse, never making a twin of
// it): the line builds the designer's cube; with the data source gone, the run fails and its
// line keeps why, beside its exit code.
TEST(ScheduledRebuildOverOdbcIni, BuildsFromTheLineAndKeepsWhyItFailed) {
  TempFolder home;
  const pelmaris::testing::CrontabUser crontab("pmodbc", home.Str().ToUtf8());
  ASSERT_TRUE(crontab.Ready());
  const std::string odbc_ini = home.Path().string() + "/odbc\xe9/odbc.ini";
  WriteShop(home.Path().string() + "/shop.db", odbc_ini);
  std::filesystem::create_directory(home.Path() / "project");
  const CString project = home.File("project/shop.cubproj");
  const CString cube = home.File("project/shop.cub");
  {
    CTarnwickDoc doc;
    CQuery* query = AddQuery(doc, u"Sales");
    CTable* table = AddTable(*query, u"sales", 0);
    table->m_strConnectionString = u"Provider=MSDASQL;DSN=pm sales;";
    AddField(*table, u"product", kAdVarChar);
    AddField(*table, u"amount", kAdDouble);
    AddLevel(*AddDimension(doc, u"Product"), u"Product", query, u"{sales}.{product}");
    AddMeasure(doc, u"Amount", u"Sum", query, u"{sales}.{amount}");
    SaveProjectFile(doc, project);
  }
  const std::string data_home = home.Path().string() + "/dat\xe9";
  std::filesystem::create_directory(data_home);
  const DesktopSettings desktop({{"LANG", "C.UTF-8"}, {"ODBCINI", odbc_ini}, {"XDG_DATA_HOME", data_home}});

  // The designer's own build, on the desktop.
  ASSERT_EQ(DesignersOwnBuild(home, project), 102) << ReadBytes(home.File("own.err"));
  const std::string own = Members(home, cube, "Product");
  ASSERT_NE(own.find("Product:Łódź bread"), std::string::npos) << own;
  std::filesystem::remove(cube.ToUtf8());

  sched::WorkItem item;
  std::string line;
  ASSERT_NO_FATAL_FAILURE(ScheduleRebuild(home, crontab, project, u"shop", item, line));
  ASSERT_NE(pelmaris::testing::CronScriptOf(line).find(odbc_ini), std::string::npos) << line;  // the line starts its script
  ASSERT_EQ(pelmaris::testing::RunAsCron(line, home.Str().ToUtf8()), 0) << line;
  ASSERT_EQ(item.GetExitCode(), std::optional<int>(102)) << item.GetLastRunOutput().ToUtf8();
  EXPECT_EQ(Members(home, cube, "Product"), own);

  std::ofstream(odbc_ini, std::ios::trunc) << "[another]\nDriver = SQLite3\n";
  ASSERT_EQ(pelmaris::testing::RunAsCron(line, home.Str().ToUtf8()), 0) << line;
  EXPECT_EQ(item.GetExitCode(), std::optional<int>(65));
  const std::string output = item.GetLastRunOutput().ToUtf8();
  EXPECT_NE(output.find("Data source name not found"), std::string::npos) << output;
  EXPECT_TRUE(std::filesystem::exists(cube.ToUtf8())) << "a failed build leaves the cube";
  EXPECT_FALSE(std::filesystem::exists(home.Path() / "dat\xc3\xa9"));
  EXPECT_FALSE(std::filesystem::exists(home.Path() / "odbc\xc3\xa9"));
  EXPECT_TRUE(std::filesystem::is_empty(data_home));
}

// A bank's nightly rebuild on a Polish desktop (comma decimals), its PostgreSQL server known by
// a data source name alone, run by a cron in the C locale: 19-digit ids, NUMERIC(38,10) amounts
// and Double thirds reach the cube with every digit, the total is the server's SUM, and the cube
// is the designer's own build on the desktop, byte for byte.
TEST(ScheduledRebuildOverOdbcIni, PostgresqlNumbersKeepEveryDigitOnAPolishDesktop) {
  if (!PostgresServer::Available()) {
    PELMARIS_MISSING_PEER(std::string("PostgreSQL server binaries in ") + PostgresServer::kBin);
  }
  PostgresServer server;
  ASSERT_EQ(StartWithNumbers(server), "");
  const double server_total = std::strtod(server.Query("postgres", "SELECT SUM(amount) FROM facts").c_str(), nullptr);
  TempFolder home;
  const auto polish = PolishLocale(home);
  if (polish.empty()) PELMARIS_MISSING_PEER("localedef able to compile pl_PL.UTF-8");
  const pelmaris::testing::CrontabUser crontab("pmbank", home.Str().ToUtf8());
  ASSERT_TRUE(crontab.Ready());
  // unixODBC's wide connect reads a data source name one byte per UTF-16 unit: it stays ASCII.
  const std::string source = "bank lodz";
  const std::string odbc_ini = home.Path().string() + "/odbc.ini";
  std::ofstream(odbc_ini, std::ios::binary) << "[" << source << "]\nDriver = PostgreSQL Unicode\nServername = "
                                            << server.Folder().string() << "\nPort = " << server.Port()
                                            << "\nDatabase = postgres\nUsername = postgres\n";
  std::filesystem::create_directory(home.Path() / "project");
  const CString project = home.File("project/numbers.cubproj");
  const CString cube = home.File("project/numbers.cub");
  SaveProjectFile(*MakeNumbersProject(CString("Provider=MSDASQL;DSN=" + source + ";"), kAdNumeric), project);
  DesktopSettings::Settings settings = {{"ODBCINI", odbc_ini},
                                        {"XDG_DATA_HOME", home.Path().string() + "/data"},
                                        {"XDG_CONFIG_HOME", home.Path().string() + "/config"}};
  for (const auto& [name, value] : polish) settings.emplace_back(name.ToUtf8(), value.ToUtf8());
  const DesktopSettings desktop(settings);

  // The designer's own build, on the desktop.
  ASSERT_EQ(DesignersOwnBuild(home, project), 102) << ReadBytes(home.File("own.err"));
  const std::string own = ReadBytes(cube);
  std::filesystem::remove(cube.ToUtf8());

  sched::WorkItem item;
  std::string line;
  ASSERT_NO_FATAL_FAILURE(ScheduleRebuild(home, crontab, project, u"numbers", item, line));
  ASSERT_EQ(pelmaris::testing::RunAsCron(line, home.Str().ToUtf8(), {"LANG=C", "LC_TIME=C"}), 0) << line;
  ASSERT_EQ(item.GetExitCode(), std::optional<int>(102)) << item.GetLastRunOutput().ToUtf8();
  const CubeNumbers numbers = ReadNumbersCube(home, cube);
  ExpectEveryDigit(numbers, true);
  EXPECT_EQ(numbers.total, server_total);
  EXPECT_TRUE(ReadBytes(cube) == own) << "the scheduled cube differs from the designer's own";
}

INSTANTIATE_TEST_SUITE_P(Desktops, ScheduledRebuildInTheDesktopsLocale,
                         testing::Values(DesktopCase{"de_DE", "Januar"}, DesktopCase{"pl_PL", ""}),
                         [](const testing::TestParamInfo<DesktopCase>& info) { return std::string(info.param.locale); });

}  // namespace schedule_rebuild_e2e
