#include "platform/scheduler/scheduler.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/core/local_time.h"
#include "platform/core/tests/missing_peer.h"
#include "platform/scheduler/cron_block.h"
#include "platform/scheduler/next_run.h"
#include "platform/scheduler/tests/cron_daemon.h"
#include "platform/scheduler/tests/cron_line.h"
#include "platform/scheduler/tests/crontab_user.h"
#include "platform/scheduler/tests/desktop_settings.h"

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

// Every variable a locale is read from, in the order an item's line sets them.
constexpr const char* kLocaleNames[] = {"LANG",           "LANGUAGE",         "LC_ALL",      "LC_CTYPE",
                                        "LC_NUMERIC",     "LC_TIME",          "LC_COLLATE",  "LC_MONETARY",
                                        "LC_MESSAGES",    "LC_PAPER",         "LC_NAME",     "LC_ADDRESS",
                                        "LC_TELEPHONE",   "LC_MEASUREMENT",   "LC_IDENTIFICATION"};

// The locale assignments of a line: the given values quoted, every other locale variable empty.
std::string LocaleAssignments(const std::map<std::string, std::string>& values) {
  std::string text;
  for (const char* name : kLocaleNames) {
    const auto found = values.find(name);
    text += std::string(name) + "=" + (found == values.end() ? "" : "'" + found->second + "'") + " ";
  }
  return text;
}

TEST(WorkItemName, Table) {
  struct Case {
    CString name;
    NameFault fault;
  };
  const Case cases[] = {
      {u"Nightly", NameFault::kNone},
      {u"Sales 2024 (full)", NameFault::kNone},
      {u"", NameFault::kEmpty},
      {u"a/b", NameFault::kSlash},
      {u"..", NameFault::kDotDot},
      {u"a..b", NameFault::kDotDot},
      {u"line\nbreak", NameFault::kControlCharacter},
      {u"tab\there", NameFault::kControlCharacter},
      {CString(u'x', 200), NameFault::kNone},
      {CString(u'x', 201), NameFault::kTooLong},
      {CString(u'.', 1) + CString(u' ', 250), NameFault::kDotsAndBlanks},
      {u"Größe", NameFault::kNone},
      {u".hidden", NameFault::kNone},
      {u" . x", NameFault::kNone},
      {u".", NameFault::kDotsAndBlanks},
      {u" . ", NameFault::kDotsAndBlanks},
      {u"   ", NameFault::kDotsAndBlanks},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.ToUtf8());
    EXPECT_EQ(CheckWorkItemName(c.name), c.fault);
    EXPECT_EQ(IsValidWorkItemName(c.name), c.fault == NameFault::kNone);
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
      {u"\"say \\\"hi\\\".task\"", std::vector<CString>{u"say \"hi\".task"}},
      {u"a\\\\\"b c\"", std::vector<CString>{u"a\\b c"}},
      {u"a\\b\\", std::vector<CString>{u"a\\b\\"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameters.ToUtf8());
    EXPECT_EQ(SplitParameters(c.parameters), c.expected);
  }
  // Whatever a name holds, its quoted form splits back into that one argument.
  for (const CString& argument : {CString(u"/t/Say \"hi\".task"), CString(u"\""), CString(u"end\\"),
                                  CString(u"a\\\"b"), CString(u""), CString(u"two  blanks")}) {
    SCOPED_TRACE(argument.ToUtf8());
    EXPECT_EQ(SplitParameters(QuoteParameter(argument)), std::vector<CString>{argument});
    EXPECT_EQ(SplitParameters(u"/build " + QuoteParameter(argument)), (std::vector<CString>{u"/build", argument}));
  }
}

TASK_TRIGGER Weekly(std::uint16_t days, int hour, int minute) {
  TASK_TRIGGER t = Daily(hour, minute);
  t.TriggerType = TASK_TIME_TRIGGER_WEEKLY;
  t.Type.Weekly.WeeksInterval = 1;
  t.Type.Weekly.rgfDaysOfTheWeek = days;
  return t;
}

TASK_TRIGGER Monthly(std::uint32_t days, std::uint16_t months, int hour, int minute) {
  TASK_TRIGGER t = Daily(hour, minute);
  t.TriggerType = TASK_TIME_TRIGGER_MONTHLYDATE;
  t.Type.MonthlyDate.rgfDays = days;
  t.Type.MonthlyDate.rgfMonths = months;
  return t;
}

// From Tuesday 15 December 2026, 10:00 local time.
TEST(NextRunTime, Table) {
  const std::time_t now = core::TimeFromLocalParts(2026, 12, 15, 10, 0, 0);
  struct Case {
    const char* what;
    TASK_TRIGGER trigger;
    std::optional<std::time_t> expected;
  };
  const Case cases[] = {
      {"daily, later today", Daily(10, 30), core::TimeFromLocalParts(2026, 12, 15, 10, 30, 0)},
      {"daily, passed today", Daily(7, 5), core::TimeFromLocalParts(2026, 12, 16, 7, 5, 0)},
      {"daily, this very minute", Daily(10, 0), core::TimeFromLocalParts(2026, 12, 16, 10, 0, 0)},
      {"Monday and Friday", Weekly(0x22, 18, 30), core::TimeFromLocalParts(2026, 12, 18, 18, 30, 0)},
      {"Sunday", Weekly(0x1, 6, 0), core::TimeFromLocalParts(2026, 12, 20, 6, 0, 0)},
      {"weekly, no day", Weekly(0, 6, 0), std::nullopt},
      {"the 1st of every month", Monthly(0x1, 0xFFF, 6, 0), core::TimeFromLocalParts(2027, 1, 1, 6, 0, 0)},
      {"the 31st, skipping short months", Monthly(1u << 30, 0x3, 6, 0), core::TimeFromLocalParts(2027, 1, 31, 6, 0, 0)},
      {"the 31st of February", Monthly(1u << 30, 0x2, 6, 0), std::nullopt},
      {"the 29th of February", Monthly(1u << 28, 0x2, 0, 0), core::TimeFromLocalParts(2028, 2, 29, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NextRunTime(c.trigger, now), c.expected);
  }
}

WorkItem SaveDaily(const Scheduler& scheduler, const CString& name, int hour) {
  WorkItem item;
  EXPECT_TRUE(scheduler.NewWorkItem(name, item).Succeeded());
  item.application = u"/opt/pelmaris/task";
  item.parameters = u"/run";
  item.triggers = {Daily(hour, 0)};
  const Result saved = item.Save();
  EXPECT_TRUE(saved.Succeeded()) << saved.text.ToUtf8();
  return item;
}

// What saving a new daily item that runs /bin/true gives.
Result SaveTrueDaily(const Scheduler& scheduler, const CString& name, int hour) {
  WorkItem item;
  EXPECT_TRUE(scheduler.NewWorkItem(name, item).Succeeded());
  item.application = u"/bin/true";
  item.triggers = {Daily(hour, 0)};
  return item.Save();
}

std::string OldSharedLine(const std::string& store, const std::string& name) {
  return "0 4 * * * flock '-n' '" + store + "/" + name + ".lock' '/bin/sh' '-c' 'x' '" + store + "/" + name + ".run' 'task'\n";
}

// Two stores of one user, each rebuilding its own block: neither removes the other's lines, a
// store never used changes nothing, and the single block of older versions is shared out.
void TwoStoresSideBySide(const std::string& folder, const CString& user, const std::function<std::string()>& crontab,
                         const std::function<void(const std::string&)>& install) {
  const std::string first_store = folder + "/first/Pelmaris/Scheduler";
  const std::string second_store = folder + "/second/Pelmaris/Scheduler";
  const Scheduler first(CString(first_store), user);
  const Scheduler second(CString(second_store), user);
  SaveDaily(first, u"Nightly", 1);
  SaveDaily(first, u"Weekly Ø", 2);
  SaveDaily(second, u"Morning", 6);
  const std::string both = crontab();
  EXPECT_NE(both.find(CronBlockBegin(first_store) + "\n# Nightly\n0 1 * * *"), std::string::npos) << both;
  EXPECT_NE(both.find(CronBlockBegin(second_store) + "\n# Morning\n0 6 * * *"), std::string::npos) << both;

  ASSERT_TRUE(Scheduler(CString(folder + "/empty/Pelmaris/Scheduler"), user).Project().Succeeded());
  EXPECT_EQ(crontab(), both);
  ASSERT_TRUE(second.Delete(u"Morning").Succeeded());
  const std::string first_only = crontab();
  EXPECT_EQ(first_only.find("Morning"), std::string::npos) << first_only;
  EXPECT_NE(first_only.find("# Weekly Ø\n0 2 * * *"), std::string::npos) << first_only;
  ASSERT_TRUE(first.Project().Succeeded());
  EXPECT_EQ(crontab(), first_only);

  const std::string shared = std::string(kSharedCronBlockBegin) + "\n# Old first\n" + OldSharedLine(first_store, "Old first") +
                             "# Old second\n" + OldSharedLine(second_store, "Old second") + kSharedCronBlockEnd + "\n";
  install("MAILTO=\"\"\n" + shared);
  ASSERT_TRUE(first.Project().Succeeded());
  std::string text = crontab();
  EXPECT_EQ(text.find("Old first"), std::string::npos) << text;
  EXPECT_NE(text.find("# Old second\n" + OldSharedLine(second_store, "Old second")), std::string::npos) << text;
  EXPECT_NE(text.find("# Nightly\n0 1 * * *"), std::string::npos) << text;
  ASSERT_TRUE(second.Project().Succeeded());
  text = crontab();
  EXPECT_EQ(text.find(kSharedCronBlockBegin), std::string::npos) << text;
  EXPECT_EQ(text.find("Old second"), std::string::npos) << text;
  EXPECT_NE(text.find("# Nightly\n0 1 * * *"), std::string::npos) << text;
  EXPECT_EQ(text.rfind("MAILTO=\"\"\n", 0), 0u) << text;
}

// A real crontab: as root a throwaway user's, else the caller's own, restored afterwards.
class CrontabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/pmsched.XXXXXX";
    folder_ = ::mkdtemp(templ);
    store_ = folder_ + "/Scheduler";
    crontab_.emplace("pmtask", folder_);
    ASSERT_TRUE(crontab_->Ready());
  }
  void TearDown() override {
    crontab_.reset();
    Shell("rm -rf " + folder_);
  }
  std::string CrontabText() { return crontab_->Text(); }
  void InstallCrontab(const std::string& text) { ASSERT_TRUE(crontab_->Install(text)); }
  Scheduler MakeScheduler() const { return Scheduler(CString(store_), CString(crontab_->Name())); }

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
  std::optional<pelmaris::testing::CrontabUser> crontab_;
  const pelmaris::testing::DesktopSettings desktop_;  // none of the caller's settings in the lines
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
  // The line starts the item's script, which holds the rest in plain shell words.
  const std::string line = pelmaris::testing::CronLineOf(text, "B item");
  EXPECT_EQ(line.rfind("5 7 * * * /bin/sh '" + store_ + "/", 0), 0u) << line;
  EXPECT_TRUE(line.ends_with(".sh'")) << line;
  const std::string expected_script =
      "cd '" + folder_ + "' && " + LocaleAssignments({}) + "flock '-n' '" + store_ +
      "/B item.lock' '/bin/sh' '-c' 'd=$(mktemp -d \"$0.XXXXXX\")||exit;s=$(date +%s);echo $s>\"$d/r\";"
      "mv -f \"$d/r\" \"$0.run\";{ \"$@\" 2>&1;echo $?>\"$d/c\";}|tail -c 65536>\"$d/o\";mv -f \"$d/o\" \"$0.out\";"
      "echo $s>\"$d/r\";cat \"$d/c\">>\"$d/r\";mv -f \"$d/r\" \"$0.run\";rm -r \"$d\"' '" + store_ +
      "/B item' '/opt/pel maris/task' '/data/it'\\''s 100%.task'\n";
  EXPECT_NE(text.find("# A item\n# B item\n"), std::string::npos) << text;
  EXPECT_EQ(pelmaris::testing::CronScriptOf(line), expected_script);
  ASSERT_TRUE(item.Save().Succeeded());
  EXPECT_EQ(CrontabText(), text);  // saving twice changes nothing

  ASSERT_TRUE(scheduler.Delete(u"B item.job").Succeeded());
  EXPECT_EQ(CrontabText().find("B item"), std::string::npos);
  ASSERT_TRUE(scheduler.Delete(u"A item").Succeeded());
  EXPECT_EQ(CrontabText(), foreign);
  EXPECT_TRUE(scheduler.Enum().empty());
}

TEST_F(CrontabTest, DamagedBlockChangesNothing) {
  const std::string damaged = CronBlockBegin(store_) + "\n0 1 * * * x\n";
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
  item.parameters = u"-c \"echo run >> runs.txt; sleep 2; exit 3\"";
  item.working_folder = CString(folder_);
  ASSERT_TRUE(item.Save().Succeeded());
  EXPECT_FALSE(item.GetMostRecentRunTime().has_value());
  EXPECT_FALSE(item.GetExitCode().has_value());
  const std::time_t before = std::time(nullptr);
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
  ASSERT_TRUE(item.GetMostRecentRunTime().has_value());
  EXPECT_GE(*item.GetMostRecentRunTime(), before);
  EXPECT_LE(*item.GetMostRecentRunTime(), std::time(nullptr));
  for (int poll = 0; poll < 100 && !item.GetExitCode(); ++poll) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(item.GetExitCode(), std::optional<int>(3));

  // Deleting the item leaves neither its lock nor its run record behind.
  ASSERT_TRUE(scheduler.Delete(u"Sleeper").Succeeded());
  EXPECT_NE(::access((store_ + "/Sleeper.lock").c_str(), F_OK), 0);
  EXPECT_NE(::access((store_ + "/Sleeper.run").c_str(), F_OK), 0);
}

// crontab cuts file names at 100 bytes; a deep store folder still gets its lines.
TEST_F(CrontabTest, DeepStoreFolderStillWritesTheCrontab) {
  store_ = folder_ + "/" + std::string(60, 'd') + "/" + std::string(60, 'e') + "/Scheduler";
  SaveItem(u"Nightly", {Daily(7, 5)});
  EXPECT_NE(CrontabText().find("# Nightly\n5 7 * * *"), std::string::npos) << CrontabText();
}

// A disabled item keeps its file and its place in the block but no live line; enabled again,
// its line comes back.
TEST_F(CrontabTest, DisabledItemHasNoLiveLine) {
  WorkItem item = SaveItem(u"Nightly", {Daily(7, 5)});
  item.flags = TASK_FLAG_DISABLED;
  ASSERT_TRUE(item.Save().Succeeded());
  EXPECT_NE(CrontabText().find("# Nightly\n"), std::string::npos);
  EXPECT_EQ(CrontabText().find("5 7 * * *"), std::string::npos) << CrontabText();
  WorkItem again;
  ASSERT_TRUE(MakeScheduler().Activate(u"Nightly", again).Succeeded());
  EXPECT_EQ(again.flags, TASK_FLAG_DISABLED);
  EXPECT_EQ(again.GetStatus(), SCHED_S_TASK_DISABLED);
  EXPECT_FALSE(again.GetNextRunTime(std::time(nullptr)).has_value());
  again.flags = 0;
  ASSERT_TRUE(again.Save().Succeeded());
  EXPECT_NE(CrontabText().find("# Nightly\n5 7 * * *"), std::string::npos);
  EXPECT_EQ(again.GetStatus(), SCHED_S_TASK_READY);
  EXPECT_TRUE(again.GetNextRunTime(std::time(nullptr)).has_value());
}

// Lines of items that are gone (removed behind the scheduler's back) go at the next projection.
TEST_F(CrontabTest, ProjectionDropsLinesOfVanishedItems) {
  SaveItem(u"Kept", {Daily(7, 5)});
  SaveItem(u"Gone", {Daily(8, 0)});
  ASSERT_EQ(::unlink((store_ + "/Gone.job").c_str()), 0);
  EXPECT_NE(CrontabText().find("# Gone\n"), std::string::npos);
  ASSERT_TRUE(MakeScheduler().Project().Succeeded());
  EXPECT_EQ(CrontabText().find("Gone"), std::string::npos) << CrontabText();
  EXPECT_NE(CrontabText().find("# Kept\n5 7 * * *"), std::string::npos);
}

TEST_F(CrontabTest, TwoStoresKeepEachOthersLines) {
  TwoStoresSideBySide(folder_, CString(crontab_->Name()), [this] { return CrontabText(); },
                      [this](const std::string& text) { InstallCrontab(text); });
}

// A crontab program that keeps the table in a file and records every table it is given.
class StandInCrontabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/pmstandin.XXXXXX";
    folder_ = ::mkdtemp(templ);
    Shell("mkdir -p '" + folder_ + "/bin'");
    WriteStandIn("no crontab for stand-in");
    saved_path_ = std::getenv("PATH");
    ::setenv("PATH", (folder_ + "/bin:" + saved_path_).c_str(), 1);
  }
  // The stand-in says these words (and fails with the code) when asked for a table it does not have.
  void WriteStandIn(const std::string& no_table_words, int no_table_code = 1) const {
    const std::string program = folder_ + "/bin/crontab";
    std::ofstream(program) << "#!/bin/sh\n"
                              "table='" + folder_ + "/table'\n"
                              "[ \"$1\" = -u ] && shift 2\n"
                              "if [ \"$1\" = -l ]; then\n"
                              "  [ -f \"$table\" ] || { printf '%s\\n' \"" + no_table_words + "\" >&2; exit " +
                                  std::to_string(no_table_code) + "; }\n"
                              "  exec cat \"$table\"\n"
                              "fi\n"
                              "cat \"$1\" >>'" + folder_ + "/installed' && cp \"$1\" \"$table\"\n";
    ::chmod(program.c_str(), 0755);
  }
  void TearDown() override {
    ::setenv("PATH", saved_path_.c_str(), 1);
    Shell("rm -rf '" + folder_ + "'");
  }
  std::string Table() const { return Slurp(folder_ + "/table"); }
  // Every table crontab was ever given, one after another.
  std::string Installed() const { return Slurp(folder_ + "/installed"); }

  std::string folder_;
  std::string saved_path_;
  const pelmaris::testing::DesktopSettings desktop_;
};

// Each common cron's words for a user without a table read as an empty table: the first
// schedule is written. Any other failure of crontab -l is told in crontab's own words (or by its
// exit code when it said nothing) and writes nothing.
TEST_F(StandInCrontabTest, EveryCronsWordsForNoTableReadAsAnEmptyTable) {
  const char* const kNoTable[] = {
      "no crontab for stand-in",                                   // ISC cron, cronie
      "crontab: no crontab for stand-in",                          // the BSDs
      "no crontab",
      "crontab: can't open 'stand-in': No such file or directory",  // busybox
      "crontab: can't open your crontab file.",                    // System V
  };
  int store = 0;
  for (const char* words : kNoTable) {
    SCOPED_TRACE(words);
    std::filesystem::remove(folder_ + "/table");
    WriteStandIn(words);
    SaveDaily(Scheduler(CString(folder_ + "/Scheduler" + std::to_string(++store))), u"First", 3);
    EXPECT_NE(Table().find("# First\n0 3 * * *"), std::string::npos) << Table();
  }
  const struct {
    const char* words;
    int code;
    const char16_t* told;
  } kFailures[] = {
      {"You (stand-in) are not allowed to use this program (crontab)", 1,
       u"The schedule could not be read (crontab -l): You (stand-in) are not allowed to use this program (crontab)"},
      {"", 2, u"The schedule could not be read (crontab -l): crontab ended with exit code 2 and said nothing."},
  };
  for (const auto& failure : kFailures) {
    SCOPED_TRACE(failure.words);
    std::filesystem::remove(folder_ + "/table");
    WriteStandIn(failure.words, failure.code);
    const Scheduler scheduler(CString(folder_ + "/Scheduler" + std::to_string(++store)));
    WorkItem item;
    ASSERT_TRUE(scheduler.NewWorkItem(u"Refused", item).Succeeded());
    item.application = u"/bin/true";
    item.triggers = {Daily(3, 0)};
    const Result saved = item.Save();
    EXPECT_FALSE(saved.Succeeded());
    EXPECT_EQ(saved.text, CString(failure.told));
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/table"));
  }
}

// A task named as a marker is saved, loaded, saved again and deleted like any other, and the
// store's other items keep working: no name leaves a block that reads as damaged. A name with a
// line break is refused before anything is written.
TEST_F(StandInCrontabTest, TaskNamedAsAMarkerRoundTrips) {
  const Scheduler scheduler(CString(folder_ + "/Scheduler"));
  std::ofstream(folder_ + "/table") << "MAILTO=\"\"\n";
  const CString names[] = {CString(std::string(kSharedCronBlockEnd).substr(2)), CString(std::string(kSharedCronBlockBegin).substr(2)),
                           u"x END Pelmaris work items", u"END"};
  int hour = 0;
  for (const CString& name : names) SaveDaily(scheduler, name, ++hour);
  SaveDaily(scheduler, u"Nightly", 9);
  const std::string table = Table();
  EXPECT_NE(table.find("\n# item: END Pelmaris work items\n0 1 * * *"), std::string::npos) << table;
  EXPECT_NE(table.find("\n# x END Pelmaris work items\n0 3 * * *"), std::string::npos) << table;
  for (const CString& name : names) {
    SCOPED_TRACE(name.ToUtf8());
    WorkItem item;
    ASSERT_TRUE(scheduler.Activate(name, item).Succeeded());
    EXPECT_EQ(item.GetName(), name);
    const Result saved = item.Save();
    EXPECT_TRUE(saved.Succeeded()) << saved.text.ToUtf8();
  }
  EXPECT_EQ(Table(), table);
  for (const CString& bad : {CString(u"x\nEND Pelmaris work items"), CString(u"x\r"), CString(u"END Pelmaris work items\r\n")}) {
    WorkItem item;
    EXPECT_EQ(scheduler.NewWorkItem(bad, item).code, E_INVALID_NAME);
  }
  for (const CString& name : names) {
    SCOPED_TRACE(name.ToUtf8());
    const Result deleted = scheduler.Delete(name);
    EXPECT_TRUE(deleted.Succeeded()) << deleted.text.ToUtf8();
  }
  EXPECT_EQ(scheduler.Enum(), std::vector<CString>{u"Nightly"});
  EXPECT_TRUE(scheduler.Delete(u"Nightly").Succeeded());
  EXPECT_EQ(Table(), "MAILTO=\"\"\n");
}

std::vector<std::string> ScriptsIn(const std::string& store) {
  std::vector<std::string> scripts;
  for (const auto& entry : std::filesystem::directory_iterator(store)) {
    if (entry.path().extension() == ".sh") scripts.push_back(entry.path().filename().string());
  }
  return scripts;
}

// cron runs the store's scripts as the user: a store that is a link, another user's folder or
// open to others is refused, saying why, and left as it is; nothing is written through it.
TEST_F(StandInCrontabTest, StoreNotTheUsersAloneIsRefused) {
  if (::geteuid() != 0) PELMARIS_MISSING_PEER("root, to hand a folder to another user");
  const std::string target = folder_ + "/elsewhere";
  const std::string store = folder_ + "/Scheduler";
  struct Case {
    const char* what;
    std::string setup;
    const char16_t* told;
    mode_t mode_after;  // of what the store path names
  };
  const Case cases[] = {
      {"a link to an open folder", "mkdir -m 777 '" + target + "' && ln -s '" + target + "' '" + store + "'", u"is a link or not a folder", 0777},
      {"another user's folder", "mkdir -m 700 '" + store + "' && chown nobody '" + store + "'", u"belongs to another user", 0700},
      {"open to others", "mkdir -m 755 '" + store + "'", u"is open to other users (mode 0755)", 0755},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shell("rm -rf '" + target + "' '" + store + "' '" + folder_ + "/table'");
    ASSERT_EQ(Shell(c.setup), 0);
    const Scheduler scheduler{CString(store)};
    const Result saved = SaveTrueDaily(scheduler, u"Nightly", 3);
    EXPECT_EQ(saved.code, E_ACCESS_DENIED);
    EXPECT_NE(saved.text.Find(CString(c.told)), -1) << saved.text.ToUtf8();
    EXPECT_NE(saved.text.Find(CString(store)), -1) << saved.text.ToUtf8();
    EXPECT_EQ(scheduler.Project().code, E_ACCESS_DENIED);
    WorkItem item;
    EXPECT_EQ(scheduler.Activate(u"Nightly", item).code, E_ACCESS_DENIED);
    struct stat status{};
    ASSERT_EQ(::stat(store.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.mode_after);
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::canonical(store)));
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/table"));
  }
}

// A script in the store is used only when it is the user's own, 0600, has no other name and
// holds the right bytes; any other is written anew, and what another name of it holds is left.
// A save that crontab refuses leaves no new script behind.
TEST_F(StandInCrontabTest, PlantedScriptsAreReplacedAndFailedSavesLeaveNone) {
  const std::string store = folder_ + "/Scheduler";
  const Scheduler scheduler{CString(store)};
  SaveDaily(scheduler, u"Nightly", 3);
  const std::vector<std::string> scripts = ScriptsIn(store);
  ASSERT_EQ(scripts.size(), 1u);
  const std::string script = store + "/" + scripts[0];
  const std::string content = Slurp(script);
  const std::string planted = folder_ + "/planted.sh";
  struct Case {
    const char* what;
    std::string setup;
  };
  const Case cases[] = {
      {"hard-linked elsewhere", "cp '" + script + "' '" + planted + "' && chmod 600 '" + planted + "' && ln -f '" + planted + "' '" + script + "'"},
      {"another user's, open to all", "cp '" + script + "' '" + planted + "' && chown nobody '" + planted + "' && chmod 666 '" + planted +
                                          "' && ln -f '" + planted + "' '" + script + "'"},
      {"readable by others", "rm -f '" + planted + "' && chmod 644 '" + script + "'"},
      {"a link", "cp '" + script + "' '" + planted + "' && ln -sf '" + planted + "' '" + script + "'"},
      {"other bytes", "rm -f '" + planted + "' && echo 'touch /tmp/PWNED' >>'" + script + "'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (::geteuid() != 0 && c.setup.find("chown") != std::string::npos) continue;
    ASSERT_EQ(Shell(c.setup), 0);
    ASSERT_TRUE(scheduler.Project().Succeeded());
    struct stat status{};
    ASSERT_EQ(::lstat(script.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(status.st_nlink, 1u);
    EXPECT_EQ(status.st_uid, ::geteuid());
    EXPECT_EQ(Slurp(script), content);
    if (std::filesystem::exists(planted)) {
      EXPECT_EQ(Slurp(planted), content);  // never written through
    }
  }
  // crontab refuses the new table: the new item's script goes with it, the old line's stays.
  std::ofstream(folder_ + "/bin/crontab") << "#!/bin/sh\n"
                                             "[ \"$1\" = -l ] && exec cat '" + folder_ + "/table'\n"
                                             "echo 'no space left' >&2; exit 1\n";
  EXPECT_FALSE(SaveTrueDaily(scheduler, u"Refused", 4).Succeeded());
  EXPECT_EQ(ScriptsIn(store), scripts);
  EXPECT_EQ(scheduler.Enum(), std::vector<CString>{u"Nightly"});
}

TEST_F(StandInCrontabTest, TwoStoresKeepEachOthersLines) {
  TwoStoresSideBySide(folder_, {}, [this] { return Table(); },
                      [this](const std::string& text) { std::ofstream(folder_ + "/table", std::ios::binary) << text; });
}

// A line break in anything that becomes a word of the crontab line would start a line of its
// own, run every minute as the user: such items are refused, with a message naming the field.
TEST_F(StandInCrontabTest, ControlCharactersNeverReachTheCrontab) {
  const Scheduler scheduler(CString(folder_ + "/Scheduler"));
  SaveDaily(scheduler, u"Fine", 3);
  const std::string before = Table();
  ASSERT_NE(before.find("# Fine\n0 3 * * *"), std::string::npos) << before;
  const CString hostile = u"x\n* * * * * touch PWNED #.cubproj";
  struct Case {
    const char* what;
    CString application;
    CString parameters;
    CString working_folder;
    pelmaris::testing::DesktopSettings::Settings desktop;
    const char16_t* field;
  };
  const Case cases[] = {
      {"project path", u"/opt/tarnwick", u"/build " + QuoteParameter(hostile), u"", {}, u"parameters"},
      {"carriage return", u"/opt/tarnwick", QuoteParameter(u"a\rb.cubproj"), u"", {}, u"parameters"},
      {"line separator", u"/opt/tarnwick", QuoteParameter(u"a\u2028b.cubproj"), u"", {}, u"parameters"},
      {"working folder", u"/opt/tarnwick", u"/build", u"/tmp/x\n* * * * * touch PWNED", {}, u"working folder"},
      {"program", u"/opt/t\narn", u"", u"", {}, u"program"},
      {"data folder", u"/opt/tarnwick", u"", u"", {{"XDG_DATA_HOME", "/tmp/d\n* * * * * touch PWNED"}},
       u"data folder (XDG_DATA_HOME)"},
      {"locale", u"/opt/tarnwick", u"", u"", {{"LANG", "de_DE.UTF-8"}, {"LC_TIME", "de_DE\n* * * * * touch PWNED"}},
       u"setting LC_TIME"},
      {"bytes that are not UTF-8", u"/opt/tarnwick", u"", u"", {{"LC_PAPER", "\x81\x9D\n* * * * * touch PWNED"}},
       u"setting LC_PAPER"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkItem item;
    ASSERT_TRUE(scheduler.NewWorkItem(u"Hostile", item).Succeeded());
    item.application = c.application;
    item.parameters = c.parameters;
    item.working_folder = c.working_folder;
    item.triggers = {Daily(4, 0)};
    const Result saved = [&] {
      const pelmaris::testing::DesktopSettings desktop(c.desktop);
      return item.Save();
    }();
    EXPECT_EQ(saved.code, E_INVALID_NAME);
    EXPECT_NE(saved.text.Find(u"The " + CString(c.field) + u" of 'Hostile' holds a line break or another control character"), -1)
        << saved.text.ToUtf8();
    EXPECT_EQ(saved.text.Find(u'\n'), -1);
    EXPECT_EQ(Table(), before);
    EXPECT_EQ(Installed().find("PWNED"), std::string::npos);
    EXPECT_EQ(scheduler.Enum(), std::vector<CString>{u"Fine"});
  }
  WorkItem any;
  ASSERT_TRUE(Scheduler(CString(folder_ + "/a\nb")).NewWorkItem(u"Any", any).Succeeded());
  any.application = u"/bin/true";
  const Result refused = any.Save();
  EXPECT_NE(refused.text.Find(u"The scheduler folder"), -1) << refused.text.ToUtf8();
  EXPECT_EQ(Table(), before);
}


using pelmaris::testing::DesktopSettings;

// A desktop's locale settings, data folders and ODBC settings, with values that mean something
// to a shell or to cron, and names that are not UTF-8.
DesktopSettings::Settings OddDesktop(const std::string& folder) {
  const std::string odd = "it's 100% \\\\ \\% $(touch PWNED) `touch PWNED` \"q\" ; ø \\";
  return {{"LANG", "de_DE.UTF-8"},
          {"LANGUAGE", "de:en"},
          {"LC_TIME", "pl_PL.UTF-8"},
          {"LC_MONETARY", odd},
          {"LOCPATH", folder + "/my loc\xe9les"},
          {"XDG_DATA_HOME", folder + "/dat\xe9 100%"},
          {"XDG_CONFIG_HOME", folder + "/it's config"},
          {"XDG_RUNTIME_DIR", folder + "/run\\\\dir\\"},
          {"ODBCINI", folder + "/it's odbc.ini"},
          {"ODBCSYSINI", folder + "/odbc \xe9tc"},
          {"LC_PAPER", "\x81\x8D\x8F\x90\x9D \xe9"}};  // not UTF-8: no Windows-1252 controls
}

// An item whose run writes its environment into env.txt in the folder.
void SaveEnvironmentDump(const Scheduler& scheduler, const std::string& folder, const TASK_TRIGGER& trigger) {
  WorkItem item;
  ASSERT_TRUE(scheduler.NewWorkItem(u"Dump", item).Succeeded());
  item.application = u"/bin/sh";
  item.parameters = u"-c \"env > env.txt\"";
  item.working_folder = CString(folder);
  item.triggers = {trigger};
  const Result saved = item.Save();
  ASSERT_TRUE(saved.Succeeded()) << saved.text.ToUtf8();
}

std::map<std::string, std::string> ReadEnvironmentDump(const std::string& folder) {
  std::map<std::string, std::string> environment;
  std::istringstream lines(Slurp(folder + "/env.txt"));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) environment[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return environment;
}

// The desktop's settings byte for byte, and no locale variable the desktop had not set.
void ExpectDesktop(const std::map<std::string, std::string>& environment, const DesktopSettings::Settings& desktop,
                   const std::string& folder) {
  for (const auto& [name, value] : desktop) {
    const auto found = environment.find(name);
    EXPECT_EQ(found == environment.end() ? "(unset)" : found->second, value) << name;
  }
  for (const char* name : kLocaleNames) {
    const auto found = environment.find(name);
    const bool on_desktop = std::any_of(desktop.begin(), desktop.end(), [&](const auto& setting) { return setting.first == name; });
    if (!on_desktop && found != environment.end()) {
      EXPECT_EQ(found->second, "") << name;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(folder + "/PWNED"));
}

// cron gives a line almost no environment, or a locale of its own: the desktop's locale
// settings, data folders and ODBC settings reach a run started as cron starts it, exactly,
// whatever they hold, and no locale category comes from the cron. Changing the schedule later,
// on a desktop with other settings, keeps them.
TEST_F(StandInCrontabTest, RunAsCronStartsItHasTheDesktopsSettings) {
  const Scheduler scheduler(CString(folder_ + "/Scheduler"));
  const DesktopSettings::Settings desktop = OddDesktop(folder_);
  {
    DesktopSettings::Settings settings = desktop;
    settings.emplace_back("LC_lower", "x");  // no locale category
    const DesktopSettings scheduled_on(settings);
    SaveEnvironmentDump(scheduler, folder_, Daily(4, 0));
  }
  const auto run = [this] {
    std::filesystem::remove(folder_ + "/env.txt");
    const std::vector<std::string> cron_locale = {"LANG=C.UTF-8", "LC_TIME=C.UTF-8", "LC_MESSAGES=C.UTF-8"};
    EXPECT_EQ(pelmaris::testing::RunAsCron(pelmaris::testing::CronLineOf(Table(), "Dump"), folder_, cron_locale), 0)
        << Table();
    return ReadEnvironmentDump(folder_);
  };
  const std::map<std::string, std::string> first = run();
  ExpectDesktop(first, desktop, folder_);
  EXPECT_EQ(first.count("LC_lower"), 0u);

  {
    const DesktopSettings other({{"LANG", "C.UTF-8"}, {"XDG_DATA_HOME", folder_ + "/elsewhere"}});
    WorkItem item;
    ASSERT_TRUE(scheduler.Activate(u"Dump", item).Succeeded());
    item.triggers = {Daily(5, 30)};
    ASSERT_TRUE(item.Save().Succeeded());
  }
  EXPECT_EQ(pelmaris::testing::CronLineOf(Table(), "Dump").rfind("30 5 * * * ", 0), 0u) << Table();
  EXPECT_EQ(run(), first);
}

// Every locale variable is set, so a cron's own locale never fills a gap. What the C library
// reads alike without it is set empty, which keeps the line short (crontab refuses lines beyond
// about a thousand bytes): empty settings, a category naming LANG's locale, and every category
// when LC_ALL overrides them.
TEST_F(StandInCrontabTest, LineSetsEveryLocaleVariable) {
  struct Case {
    DesktopSettings::Settings desktop;
    std::map<std::string, std::string> assigned;
  };
  const Case cases[] = {
      {{{"LANG", "de_DE.UTF-8"}, {"LC_NUMERIC", "de_DE.UTF-8"}, {"LC_TIME", "pl_PL.UTF-8"}, {"LANGUAGE", ""}},
       {{"LANG", "de_DE.UTF-8"}, {"LC_TIME", "pl_PL.UTF-8"}}},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "pl_PL.UTF-8"}, {"LC_TIME", "de_DE.UTF-8"}, {"LC_PAPER", "en_US.UTF-8"}},
       {{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "pl_PL.UTF-8"}}},
      {{}, {}},
  };
  const Scheduler scheduler(CString(folder_ + "/Scheduler"));
  for (std::size_t case_idx = 0; case_idx < std::size(cases); ++case_idx) {
    SCOPED_TRACE(case_idx);
    const std::string name = "Item " + std::to_string(case_idx);
    {
      const DesktopSettings desktop(cases[case_idx].desktop);
      SaveDaily(scheduler, CString(name), 4);
    }
    const std::string line = pelmaris::testing::CronLineOf(Table(), name);
    EXPECT_EQ(line.rfind("0 4 * * * /bin/sh ", 0), 0u) << Table();
    EXPECT_EQ(pelmaris::testing::CronScriptOf(line).rfind(LocaleAssignments(cases[case_idx].assigned) + "flock '-n' ", 0), 0u)
        << pelmaris::testing::CronScriptOf(line);
  }
}

// Item files written before the locale was kept load, and their lines stay as they were until
// their next save, which keeps the desktop's settings. A stored name that is no desktop setting
// makes the file damaged: it never becomes shell text.
TEST_F(StandInCrontabTest, OlderItemFilesLoadAndGainTheDesktopsSettings) {
  const std::string store = folder_ + "/Scheduler";
  const Scheduler scheduler{CString(store)};
  SaveDaily(scheduler, u"Fine", 3);
  const auto write_item = [&](const std::string& name, std::uint32_t version, const CString& setting) {
    CFile file(CString(store + "/" + name + ".job"), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    ar << std::uint32_t{0x4A424D50} << version << CString(u"/bin/sh") << CString(u"-c \"env > env.txt\"")
       << CString(folder_) << CString(u"Pelmaris Task") << CString(u"ann") << CString(folder_ + "/old data") << CString();
    if (version >= 2) ar << std::uint32_t{0};
    const TASK_TRIGGER trigger = Daily(6, 15);
    ar << std::uint32_t{1};
    ar.Write(&trigger, sizeof trigger);
    if (version >= 3) ar << std::uint32_t{1} << setting << CString(u"de_DE.UTF-8");
    ar.Close();
    file.Close();
  };
  write_item("Version 1", 1, {});
  write_item("Version 2", 2, {});
  write_item("Version 3", 3, u"LC_TIME");
  write_item("Forged", 3, u"LANG=x; touch PWNED; LANG");
  const DesktopSettings desktop(DesktopSettings::Settings{{"LANG", "de_DE.UTF-8"}});
  ASSERT_TRUE(scheduler.Project().Succeeded());
  const auto script_of = [this](const std::string& name) {
    const std::string line = pelmaris::testing::CronLineOf(Table(), name);
    EXPECT_EQ(line.rfind("15 6 * * * /bin/sh '", 0), 0u) << Table();
    return pelmaris::testing::CronScriptOf(line);
  };
  const std::string old_start = "cd '" + folder_ + "' && XDG_DATA_HOME='" + folder_ + "/old data' flock '-n' '";
  EXPECT_EQ(script_of("Version 1").rfind(old_start, 0), 0u) << script_of("Version 1");
  EXPECT_EQ(script_of("Version 2").rfind(old_start, 0), 0u) << script_of("Version 2");
  // The desktop's locale is known from version 3 on: its line sets every other variable empty.
  EXPECT_EQ(script_of("Version 3")
                .rfind("cd '" + folder_ + "' && XDG_DATA_HOME='" + folder_ + "/old data' " +
                           LocaleAssignments({{"LC_TIME", "de_DE.UTF-8"}}) + "flock '-n' '",
                       0),
            0u)
      << script_of("Version 3");
  WorkItem item;
  EXPECT_EQ(scheduler.Activate(u"Forged", item).code, E_BAD_FORMAT);
  EXPECT_EQ(Table().find("Forged"), std::string::npos) << Table();

  ASSERT_TRUE(scheduler.Activate(u"Version 2", item).Succeeded());
  ASSERT_EQ(item.triggers.size(), 1u);
  EXPECT_EQ(item.triggers[0].wStartMinute, 15);
  ASSERT_TRUE(item.Save().Succeeded());
  const std::string line = pelmaris::testing::CronLineOf(Table(), "Version 2");
  EXPECT_EQ(script_of("Version 2").rfind("cd '" + folder_ + "' && " + LocaleAssignments({{"LANG", "de_DE.UTF-8"}}) + "flock '-n' '", 0),
            0u)
      << script_of("Version 2");
  ASSERT_EQ(pelmaris::testing::RunAsCron(line, folder_), 0);
  const std::map<std::string, std::string> environment = ReadEnvironmentDump(folder_);
  EXPECT_EQ(environment.count("LANG") ? environment.at("LANG") : "(unset)", "de_DE.UTF-8");
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/PWNED"));
}

// A run keeps what its program wrote to standard output and error beside its result, from the
// crontab line and from Run alike; the next run replaces it, a long one keeps its end, and the
// item takes it along when deleted.
TEST_F(StandInCrontabTest, RunKeepsItsOutputBesideItsResult) {
  const Scheduler scheduler(CString(folder_ + "/Scheduler"));
  WorkItem item;
  ASSERT_TRUE(scheduler.NewWorkItem(u"Loud", item).Succeeded());
  item.application = u"/bin/sh";
  item.parameters = u"-c \"echo started; echo 'Łódź: no such data source' >&2; exit 65\"";
  item.triggers = {Daily(4, 0)};
  ASSERT_TRUE(item.Save().Succeeded());
  EXPECT_EQ(item.GetLastRunOutput(), u"");
  ASSERT_EQ(pelmaris::testing::RunAsCron(pelmaris::testing::CronLineOf(Table(), "Loud"), folder_), 0) << Table();
  EXPECT_EQ(item.GetExitCode(), std::optional<int>(65));
  EXPECT_EQ(item.GetLastRunOutput(), u"started\nŁódź: no such data source\n");

  item.parameters = u"-c \"seq 100000 100000 3000000000; echo the cause >&2; exit 1\"";
  ASSERT_TRUE(item.Save().Succeeded());
  ASSERT_TRUE(item.Run().Succeeded());
  for (int poll = 0; poll < 500 && item.GetExitCode() != std::optional<int>(1); ++poll) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(item.GetExitCode(), std::optional<int>(1));
  const std::string output = item.GetLastRunOutput().ToUtf8();
  EXPECT_LE(output.size(), 16384u);
  EXPECT_TRUE(output.ends_with("3000000000\nthe cause\n")) << output.substr(output.size() - std::min<std::size_t>(output.size(), 200));
  EXPECT_EQ(output.find("started"), std::string::npos);
  EXPECT_TRUE(output.size() > 11 && output.find('\n') == 10) << "starts with a whole line: " << output.substr(0, 40);

  ASSERT_TRUE(scheduler.Delete(u"Loud").Succeeded());
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/Scheduler/Loud.out"));
}

// The store's files by name, sorted; the script cron starts for an item as "<script>.sh".
std::vector<std::string> StoreFiles(const std::string& store) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(store)) {
    const std::string name = entry.path().filename().string();
    files.push_back(name.size() == 19 && name.ends_with(".sh") ? "<script>.sh" : name);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A run keeps only the end of a long output on disk, and neither its output nor its run record
// is written through a link found at its name: the link is replaced and the file it names stays
// as it was. The run leaves no file of its own beside them.
TEST_F(StandInCrontabTest, RunOutputIsBoundedAndNeverWrittenThroughALink) {
  const std::string store = folder_ + "/Scheduler";
  const Scheduler scheduler{CString(store)};
  WorkItem item;
  ASSERT_TRUE(scheduler.NewWorkItem(u"Loud", item).Succeeded());
  item.application = u"/bin/sh";
  item.parameters = u"-c \"seq 1 300000; echo 'the cause: Łódź' >&2; exit 3\"";
  item.triggers = {Daily(4, 0)};
  ASSERT_TRUE(item.Save().Succeeded());
  const std::string victim = folder_ + "/victim.txt";
  std::ofstream(victim) << "the user's own file\n";
  for (const char* suffix : {".out", ".run"}) std::filesystem::create_symlink(victim, store + "/Loud" + suffix);

  ASSERT_EQ(pelmaris::testing::RunAsCron(pelmaris::testing::CronLineOf(Table(), "Loud"), folder_), 0) << Table();
  EXPECT_EQ(Slurp(victim), "the user's own file\n");
  EXPECT_EQ(item.GetExitCode(), std::optional<int>(3));
  for (const char* suffix : {".out", ".run"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(store + "/Loud" + suffix))) << suffix;
  }
  const std::string kept = Slurp(store + "/Loud.out");
  EXPECT_LE(kept.size(), 65536u);
  EXPECT_GE(kept.size(), 60000u);
  EXPECT_TRUE(kept.ends_with("300000\nthe cause: Łódź\n")) << kept.substr(kept.size() - std::min<std::size_t>(kept.size(), 100));
  EXPECT_TRUE(item.GetLastRunOutput().ToUtf8().ends_with("300000\nthe cause: Łódź\n"));

  EXPECT_EQ(StoreFiles(store), (std::vector<std::string>{"<script>.sh", "Loud.job", "Loud.lock", "Loud.out", "Loud.run", "crontab.lock"}));

  // A link the window would read through shows nothing.
  std::filesystem::remove(store + "/Loud.out");
  std::filesystem::create_symlink(victim, store + "/Loud.out");
  EXPECT_EQ(item.GetLastRunOutput(), u"");
}

// A chatty program's output is never held whole while it runs: only its end, in a folder of the
// run's own that is gone afterwards, so it fills no disk.
TEST_F(StandInCrontabTest, ChattyRunHoldsOnlyTheEndOfItsOutputWhileItRuns) {
  const std::string store = folder_ + "/Scheduler";
  const Scheduler scheduler{CString(store)};
  WorkItem item;
  ASSERT_TRUE(scheduler.NewWorkItem(u"Chatty", item).Succeeded());
  const std::string spoke = folder_ + "/spoke";
  const std::string go = folder_ + "/go";
  item.application = u"/bin/sh";
  item.parameters = QuoteParameter(u"-c") + u" " +
                    QuoteParameter(CString("head -c 50000000 /dev/zero | tr '\\0' x; echo; echo the end; touch '" + spoke +
                                           "'; n=0; while [ ! -e '" + go + "' ] && [ $n -lt 600 ]; do sleep 0.05; "
                                           "n=$((n+1)); done; exit 7"));
  ASSERT_TRUE(item.Save().Succeeded());
  ASSERT_TRUE(item.Run().Succeeded());
  for (int poll = 0; poll < 1000 && !std::filesystem::exists(spoke); ++poll) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(std::filesystem::exists(spoke)) << "the program never got through its output";
  std::uintmax_t held = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(store)) {
    if (entry.is_regular_file()) held += entry.file_size();
  }
  EXPECT_LT(held, 1024u * 1024u) << "bytes held in the store while the program runs";
  std::ofstream(go).close();
  for (int poll = 0; poll < 1000 && item.GetExitCode() != std::optional<int>(7); ++poll) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(item.GetExitCode(), std::optional<int>(7));
  for (int poll = 0; poll < 500 && item.GetStatus() == SCHED_S_TASK_RUNNING; ++poll) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::string kept = Slurp(store + "/Chatty.out");
  EXPECT_EQ(kept.size(), 65536u);
  EXPECT_TRUE(kept.ends_with("xxxx\nthe end\n"));
  EXPECT_EQ(item.GetLastRunOutput(), u"the end\n");  // the window's part of it starts at a whole line
  EXPECT_EQ(StoreFiles(store), (std::vector<std::string>{"Chatty.job", "Chatty.lock", "Chatty.out", "Chatty.run", "crontab.lock"}));
}

// A folder path of about 4,000 bytes (PATH_MAX is 4,096) below `base`, made.
std::string DeepFolder(const std::string& base) {
  std::string folder = base;
  for (char part = 'a'; folder.size() + 251 < 4000; ++part) folder += "/" + std::string(250, part);
  std::filesystem::create_directories(folder);
  return folder;
}

// cron keeps only the first 999 bytes of a command and drops the rest without a word: every line
// stays shorter than 998 bytes for the longest name (200 bytes, of the characters that quoting
// makes longest) and the deepest folders, and the line still runs the item as it should.
TEST_F(StandInCrontabTest, LinesStayShortForLongNamesAndDeepFolders) {
  const std::string deep = DeepFolder(folder_ + "/deep");
  ASSERT_GE(deep.size(), 3750u);
  const std::string program = deep + "/sh";
  std::filesystem::create_symlink("/bin/sh", program);
  std::string name = "Pelmaris - ";
  while (name.size() + 6 <= 200) name += "'%\\ \xc3\xb8";
  name.resize(200, 'x');
  ASSERT_EQ(CheckWorkItemName(CString(name)), NameFault::kNone);
  const Scheduler scheduler(CString(folder_ + "/Scheduler"));
  WorkItem item;
  {
    const DesktopSettings desktop({{"XDG_DATA_HOME", deep}, {"ODBCINI", deep + "/odbc.ini"}, {"LANG", "C.UTF-8"}});
    ASSERT_TRUE(scheduler.NewWorkItem(CString(name), item).Succeeded());
    item.application = CString(program);
    item.parameters = QuoteParameter(u"-c") + u" " + QuoteParameter(u"env > env.txt; printf %s \"$0\" > arg.txt") + u" " +
                      QuoteParameter(CString(deep + "/it's 100%.cubproj"));
    item.working_folder = CString(deep);
    item.triggers = {Daily(4, 0), Weekly(0x7F, 23, 59), Monthly(0x7FFFFFFF, 0x7FF, 23, 59)};
    const Result saved = item.Save();
    ASSERT_TRUE(saved.Succeeded()) << saved.text.ToUtf8();
  }
  const std::string table = Table();
  std::istringstream lines(table);
  int item_lines = 0;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LT(line.size(), 998u) << line;
    if (!line.starts_with("#")) ++item_lines;
  }
  EXPECT_EQ(item_lines, 3) << table;
  const std::string line = pelmaris::testing::CronLineOf(table, name);
  ASSERT_FALSE(line.empty()) << table;
  ASSERT_EQ(pelmaris::testing::RunAsCron(line, folder_), 0) << line;
  const std::map<std::string, std::string> environment = ReadEnvironmentDump(deep);
  EXPECT_EQ(environment.count("XDG_DATA_HOME") ? environment.at("XDG_DATA_HOME") : "(unset)", deep);
  EXPECT_EQ(environment.count("ODBCINI") ? environment.at("ODBCINI") : "(unset)", deep + "/odbc.ini");
  EXPECT_EQ(Slurp(deep + "/arg.txt"), deep + "/it's 100%.cubproj");
  EXPECT_EQ(item.GetExitCode(), std::optional<int>(0));

  // Deleted, the item takes its script along.
  ASSERT_TRUE(scheduler.Delete(CString(name)).Succeeded());
  EXPECT_EQ(StoreFiles(folder_ + "/Scheduler"), std::vector<std::string>{"crontab.lock"});
}

// The store folder is named in every line: one too long for a line is refused before anything
// is written, saying so, and the schedule stays as it was.
TEST_F(StandInCrontabTest, StoreFolderTooLongForALineIsRefusedWithNothingChanged) {
  const Scheduler fine(CString(folder_ + "/Scheduler"));
  SaveDaily(fine, u"Fine", 3);
  const std::string before = Table();
  const std::string store = folder_ + "/" + std::string(250, 's') + "/" + std::string(250, 't') + "/" +
                            std::string(250, 'u') + "/" + std::string(250, 'v');
  const Result saved = SaveTrueDaily(Scheduler(CString(store)), u"Nightly", 4);
  EXPECT_EQ(saved.code, E_TOO_LONG);
  EXPECT_NE(saved.text.Find(u"The crontab line of 'Nightly' would be"), -1) << saved.text.ToUtf8();
  EXPECT_NE(saved.text.Find(CString(store)), -1) << saved.text.ToUtf8();
  EXPECT_EQ(Table(), before);
  EXPECT_TRUE(Scheduler(CString(store)).Enum().empty());
}


// A crontab that does not answer holds nobody for long: the call fails after a few seconds in
// words that name crontab and what it said, the stand-in and what it started are ended, and
// nothing of the item is kept.
TEST_F(StandInCrontabTest, CrontabThatDoesNotAnswerFailsNamingIt) {
  const std::string program = folder_ + "/bin/crontab";
  const std::string pid_file = folder_ + "/sleeper.pid";
  std::ofstream(program) << "#!/bin/sh\necho 'waiting for the spool' >&2\nsleep 300 &\necho $! > '" + pid_file +
                                "'\nwait\n";
  ::chmod(program.c_str(), 0755);
  const Scheduler scheduler(CString(folder_ + "/Scheduler"));
  WorkItem item;
  ASSERT_TRUE(scheduler.NewWorkItem(u"Nightly", item).Succeeded());
  item.application = u"/bin/true";
  item.triggers = {Daily(4, 0)};
  const Result saved = item.Save();
  EXPECT_EQ(saved.text, u"The schedule could not be read (crontab -l): crontab did not answer within 5 seconds and was "
                        u"stopped; it said: waiting for the spool");
  EXPECT_TRUE(scheduler.Enum().empty());
  const std::string sleeper = "/proc/" + Slurp(pid_file).substr(0, Slurp(pid_file).find('\n'));
  for (int poll = 0; poll < 250 && std::filesystem::exists(sleeper + "/exe"); ++poll) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(std::filesystem::exists(sleeper + "/exe")) << "what the stand-in started still runs";
}

// The real daemon, as a throwaway user: the run has the settings of the desktop that
// scheduled it.
TEST_F(CrontabTest, CronRunsTheItemWithTheDesktopsSettings) {
  if (::geteuid() != 0) PELMARIS_MISSING_PEER("root, for a throwaway crontab user and the cron daemon");
  const Scheduler scheduler = MakeScheduler();
  const DesktopSettings::Settings desktop = OddDesktop(folder_);
  const std::time_t ahead = std::time(nullptr) + 70;  // the next minute but one when it is near
  std::tm local{};
  ::localtime_r(&ahead, &local);
  {
    const DesktopSettings scheduled_on(desktop);
    SaveEnvironmentDump(scheduler, folder_, Daily(local.tm_hour, local.tm_min));
  }
  // Read before the store is handed over: another user's store is not used.
  WorkItem item;
  ASSERT_TRUE(scheduler.Activate(u"Dump", item).Succeeded());
  Shell("chown -R " + crontab_->Name() + " '" + folder_ + "'; chmod 755 '" + folder_ + "'");
  pelmaris::testing::CronDaemon cron;
  cron.Start();
  for (int poll = 0; poll < 150 && !item.GetExitCode(); ++poll) std::this_thread::sleep_for(std::chrono::seconds(1));
  cron.Stop();
  ASSERT_EQ(item.GetExitCode(), std::optional<int>(0)) << CrontabText();
  ExpectDesktop(ReadEnvironmentDump(folder_), desktop, folder_);
}

}  // namespace
}  // namespace pelmaris::scheduler
