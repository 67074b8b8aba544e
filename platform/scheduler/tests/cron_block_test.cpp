#include "platform/scheduler/cron_block.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/scheduler/tests/cron_line.h"

namespace pelmaris::scheduler {
namespace {

TASK_TRIGGER Trigger(std::int32_t type, int hour, int minute) {
  TASK_TRIGGER trigger;
  std::memset(&trigger, 0, sizeof trigger);
  trigger.cbTriggerSize = sizeof trigger;
  trigger.TriggerType = type;
  trigger.wStartHour = static_cast<std::uint16_t>(hour);
  trigger.wStartMinute = static_cast<std::uint16_t>(minute);
  return trigger;
}

TEST(CronTimeFields, TriggerKindsBecomeFieldsOrNothing) {
  struct Case {
    const char* what;
    TASK_TRIGGER trigger;
    const char* expected;  // nullptr: no line
  };
  auto daily = [](int interval) {
    TASK_TRIGGER t = Trigger(TASK_TIME_TRIGGER_DAILY, 7, 5);
    t.Type.Daily.DaysInterval = static_cast<std::uint16_t>(interval);
    return t;
  };
  auto weekly = [](int interval, int days) {
    TASK_TRIGGER t = Trigger(TASK_TIME_TRIGGER_WEEKLY, 18, 30);
    t.Type.Weekly.WeeksInterval = static_cast<std::uint16_t>(interval);
    t.Type.Weekly.rgfDaysOfTheWeek = static_cast<std::uint16_t>(days);
    return t;
  };
  auto monthly = [](std::uint32_t days, int months) {
    TASK_TRIGGER t = Trigger(TASK_TIME_TRIGGER_MONTHLYDATE, 6, 0);
    t.Type.MonthlyDate.rgfDays = days;
    t.Type.MonthlyDate.rgfMonths = static_cast<std::uint16_t>(months);
    return t;
  };
  const Case cases[] = {
      {"daily 7:05", daily(1), "5 7 * * *"},
      {"daily interval 0 counts as every day", daily(0), "5 7 * * *"},
      {"every second day", daily(2), nullptr},
      {"weekly Mon+Fri", weekly(1, 0x2 | 0x20), "30 18 * * 1,5"},
      {"weekly Sunday is 0", weekly(1, 0x1), "30 18 * * 0"},
      {"weekly Saturday", weekly(1, 0x40), "30 18 * * 6"},
      {"weekly without a day", weekly(1, 0), nullptr},
      {"every second week", weekly(2, 0x2), nullptr},
      {"monthly 1 and 31", monthly(0x1 | 0x40000000, 0xFFF), "0 6 1,31 * *"},
      {"monthly Jan+Feb", monthly(0x1 | 0x4000, 0x003), "0 6 1,15 1,2 *"},
      {"monthly without a day", monthly(0, 0xFFF), nullptr},
      {"monthly without a month", monthly(1, 0), nullptr},
      {"day-of-week kind", Trigger(TASK_TIME_TRIGGER_MONTHLYDOW, 1, 1), nullptr},
      {"once", Trigger(TASK_TIME_TRIGGER_ONCE, 1, 1), nullptr},
      {"hour out of range", [] { TASK_TRIGGER t = Trigger(1, 24, 0); return t; }(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<std::string> fields = CronTimeFields(c.trigger);
    if (c.expected == nullptr) {
      EXPECT_FALSE(fields.has_value()) << *fields;
    } else {
      ASSERT_TRUE(fields.has_value());
      EXPECT_EQ(*fields, c.expected);
    }
  }
}

TEST(CronShellWord, QuotesEveryWordAndEscapesPercent) {
  EXPECT_EQ(CronShellWord("plain"), "'plain'");
  EXPECT_EQ(CronShellWord("it's"), "'it'\\''s'");
  EXPECT_EQ(CronShellWord("50%"), "'50\\%'");
  EXPECT_EQ(CronShellWord(""), "''");
  EXPECT_EQ(CronShellWord("$(rm x) `y`"), "'$(rm x) `y`'");
  EXPECT_EQ(CronShellWord("a\\b"), "'a\\''b'");
}

// What /bin/sh prints for a command.
std::string PrintedBy(const std::string& command) {
  std::string printed;
  FILE* shell = ::popen(command.c_str(), "r");
  if (shell == nullptr) return "(no shell)";
  char buffer[256];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, shell)) > 0;) printed.append(buffer, got);
  ::pclose(shell);
  return printed;
}

// cron reads "\\" as "\" and "\%" as "%" before the shell sees the line: every word still comes
// through whole.
TEST(CronShellWord, CronAndTheShellGiveEveryWordBack) {
  for (const std::string word : {"a\\\\b", "\\%", "100% sure", "end\\", "it's \\' $x", "\\\\%%\\", "`id` \"q\""}) {
    SCOPED_TRACE(word);
    const std::string line = "5 7 * * * printf '\\%s' " + CronShellWord(word);
    EXPECT_EQ(PrintedBy(pelmaris::testing::CronCommandOf(line)), word);
  }
}

TEST(MergeCronBlock, ReplacesAppendsAndRemovesOnlyTheBlock) {
  const std::string store = "/home/ann/.local/share/Pelmaris/Scheduler";
  const std::string block = CronBlockText(store, {{"a", {"5 7 * * * cmd"}}});
  const std::string begin = CronBlockBegin(store) + "\n";
  const std::string end = CronBlockEnd(store) + "\n";
  ASSERT_EQ(block, begin + "# a\n5 7 * * * cmd\n" + end);
  EXPECT_EQ(begin, "# BEGIN Pelmaris work items of " + store + " (generated; edit them with the programs)\n");
  const std::string foreign = "# mine\nMAILTO=\"\"\n0 1 * * * date +\\%T >> /tmp/x\n";
  // Another store's block is foreign text to this one.
  const std::string other = CronBlockText("/srv/other/Pelmaris/Scheduler", {{"b", {"0 3 * * * other"}}});
  struct Case {
    const char* what;
    std::string crontab;
    std::string block;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"empty crontab gets the block", "", block, block},
      {"appended after foreign lines", foreign, block, foreign + block},
      {"missing final line end is added", "0 1 * * * x", block, "0 1 * * * x\n" + block},
      {"replaced in place", "A=1\n" + begin + "# old\n" + end + "0 2 * * * y\n", block, "A=1\n" + block + "0 2 * * * y\n"},
      {"removed with the last item", foreign + begin + "# a\n" + end, "", foreign},
      {"removed from the middle", "x\n" + begin + end + "y\n", "", "x\ny\n"},
      {"nothing to remove", foreign, "", foreign},
      {"another store's block stays", other + foreign, block, other + foreign + block},
      {"another store's block stays when ours goes", other + begin + "# a\n" + end, "", other},
      {"two BEGIN lines", begin + begin + end, block, std::nullopt},
      {"BEGIN without END", foreign + begin, block, std::nullopt},
      {"END without BEGIN", end + foreign, block, std::nullopt},
      {"END before BEGIN", end + begin, block, std::nullopt},
      {"two blocks", begin + end + begin + end, "", std::nullopt},
      {"blocks inside each other", begin + kSharedCronBlockBegin + "\n" + end + kSharedCronBlockEnd + "\n", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MergeCronBlock(c.crontab, store, c.block), c.expected);
  }
}

// The single block of older versions held every store's lines. A store takes out only the lines
// that run through its own folder; the rest waits there for its own store.
TEST(MergeCronBlock, SharedBlockKeepsOtherStoresLines) {
  const std::string mine = "/home/ann/.local/share/Pelmaris/Scheduler";
  const std::string theirs = "/home/ann/work/Pelmaris/Scheduler";
  const std::string nested = mine + "/x/Pelmaris/Scheduler";  // starts with our folder, is not ours
  auto line = [](const std::string& store, const std::string& name) {
    return "5 7 * * * flock '-n' '" + store + "/" + name + ".lock' '/bin/sh' '-c' 'x' '" + store + "/" + name + ".run' 'task'\n";
  };
  const std::string shared_begin = std::string(kSharedCronBlockBegin) + "\n";
  const std::string shared_end = std::string(kSharedCronBlockEnd) + "\n";
  const std::string block = CronBlockText(mine, {{"Mine", {"1 2 * * * new"}}});
  struct Case {
    const char* what;
    std::string crontab;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"only our lines: the shared block goes", "A=1\n" + shared_begin + "# Mine\n" + line(mine, "Mine") + "# Off\n" + shared_end,
       "A=1\n" + block},
      {"their lines stay with their names",
       shared_begin + "# Mine\n" + line(mine, "Mine") + "# It's 100%\n" + line(theirs, "It'\\''s 100\\%") +
           "# Deep\n" + line(nested, "Deep") + shared_end,
       shared_begin + "# It's 100%\n" + line(theirs, "It'\\''s 100\\%") + "# Deep\n" + line(nested, "Deep") + shared_end + block},
      {"a damaged shared block changes nothing", shared_begin + line(mine, "Mine"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MergeCronBlock(c.crontab, mine, block), c.expected);
  }
}

// Names that spell a marker of this store, of another store or of the shared block, whole, in
// part, or after a line break, and a generated set of such pieces: every block made of them is
// put in, replaced and taken out again beside another store's block and the shared one, and no
// comment line reads as a marker.
TEST(MergeCronBlock, NoItemNameForgesAMarker) {
  const std::string mine = "/home/ann/.local/share/Pelmaris/Scheduler";
  const std::string theirs = "/home/ann/work/Pelmaris/Scheduler";
  const std::string marker_text[] = {kSharedCronBlockBegin, kSharedCronBlockEnd, CronBlockBegin(mine), CronBlockEnd(mine),
                                     CronBlockBegin(theirs), CronBlockEnd(theirs)};
  std::vector<std::string> names;
  for (const std::string& marker : marker_text) {
    const std::string bare = marker.substr(2);  // without "# "
    names.insert(names.end(), {bare, bare + " ", "x " + bare, "x\n" + marker, "x\r\n" + marker, bare + "\r"});
  }
  const std::string pieces[] = {"BEGIN", "END", " Pelmaris work items", " of ", mine, theirs, " (generated; edit them with the programs)",
                                "#", " ", "\n", "\r", "item: ", "\xC3\x98"};
  std::mt19937 generator(92);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> count(1, 6);
  for (int name_idx = 0; name_idx < 300; ++name_idx) {
    std::string name;
    for (int piece_idx = count(generator); piece_idx > 0; --piece_idx) name += pieces[piece(generator)];
    names.push_back(name);
  }
  const std::string other = CronBlockText(theirs, {{"Theirs", {"0 3 * * * other"}}});
  const std::string shared = std::string(kSharedCronBlockBegin) + "\n# Old\n0 4 * * * old\n" + kSharedCronBlockEnd + "\n";
  const std::string foreign = "MAILTO=\"\"\n" + other + shared;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string block = CronBlockText(mine, {{name, {"5 7 * * * cmd"}}, {"After", {"6 7 * * * cmd"}}});
    EXPECT_EQ(CronItemComment(name).find_first_of("\r\n"), std::string::npos);
    for (const std::string& marker : marker_text) EXPECT_NE(CronItemComment(name), marker);
    const std::optional<std::string> saved = MergeCronBlock(foreign, mine, block);
    ASSERT_EQ(saved, foreign + block);
    const std::string again = CronBlockText(mine, {{"After", {"6 7 * * * cmd"}}, {name, {"8 7 * * * cmd"}}});
    ASSERT_EQ(MergeCronBlock(*saved, mine, again), foreign + again);
    EXPECT_EQ(MergeCronBlock(foreign + again, mine, ""), foreign);
    // The other store reads its block as before.
    const std::string theirs_again = CronBlockText(theirs, {{"Theirs", {"1 3 * * * other"}}});
    EXPECT_EQ(MergeCronBlock(foreign + again, theirs, theirs_again), "MAILTO=\"\"\n" + theirs_again + shared + again);
  }
  EXPECT_EQ(CronItemComment("Nightly"), "# Nightly");
  EXPECT_EQ(CronItemComment("END Pelmaris work items"), "# item: END Pelmaris work items");
}

}  // namespace
}  // namespace pelmaris::scheduler
