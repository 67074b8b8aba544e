#pragma once
// The text side of the crontab projection: work items become one marked block of lines, and the
// block is merged into the user's crontab leaving every other byte where it was.
#include <optional>
#include <string>
#include <vector>

#include "platform/scheduler/task_trigger.h"

namespace pelmaris::scheduler {

inline constexpr char kCronBlockBegin[] = "# BEGIN Pelmaris work items (generated; edit them with the programs)";
inline constexpr char kCronBlockEnd[] = "# END Pelmaris work items";

// The five time fields ("M H dom mon dow") of a trigger, or nothing for a trigger cron cannot
// express: other kinds, intervals above 1, no day or no month chosen. The begin date is not
// projected.
std::optional<std::string> CronTimeFields(const TASK_TRIGGER& trigger);

// A word for /bin/sh inside a crontab line: single-quoted ("'" as '\''), and every "%" as "\%"
// since cron turns a bare "%" into a line break.
std::string CronShellWord(const std::string& word);

struct CronItem {
  std::string name;
  std::vector<std::string> lines;  // one per projectable trigger, without line ends
};
// The whole block with "\n" line ends, or "" when no item is given.
std::string CronBlockText(const std::vector<CronItem>& items);

// The crontab text with its block replaced by `block` (appended when absent, removed when
// `block` is empty). Nothing when the text holds a damaged block (a second BEGIN, or a BEGIN
// or END without its partner).
std::optional<std::string> MergeCronBlock(const std::string& crontab, const std::string& block);

}  // namespace pelmaris::scheduler
