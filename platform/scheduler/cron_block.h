#pragma once
// The text side of the crontab projection: a store's work items become one block of lines marked
// with the store's folder, and the block is merged into the user's crontab leaving every other
// byte where it was. One user may run several stores; each touches only its own block.
#include <optional>
#include <string>
#include <vector>

#include "platform/scheduler/task_trigger.h"

namespace pelmaris::scheduler {

// The markers of the block owned by the store in folder `store`.
std::string CronBlockBegin(const std::string& store);
std::string CronBlockEnd(const std::string& store);
// The markers of the single shared block written before each store had its own. A store that
// finds it takes out only its own lines (those that run through a lock file in its folder) and
// leaves the others there for their store; the block goes once no line is left in it.
inline constexpr char kSharedCronBlockBegin[] = "# BEGIN Pelmaris work items (generated; edit them with the programs)";
inline constexpr char kSharedCronBlockEnd[] = "# END Pelmaris work items";

// The five time fields ("M H dom mon dow") of a trigger, or nothing for a trigger cron cannot
// express: other kinds, intervals above 1, no day or no month chosen. The begin date is not
// projected.
std::optional<std::string> CronTimeFields(const TASK_TRIGGER& trigger);

// A word for /bin/sh in a script file: single-quoted, "'" as '\''.
std::string ShellWord(const std::string& word);

// A word for /bin/sh inside a crontab line: single-quoted ("'" as '\''), every "%" as "\%"
// since cron turns a bare "%" into a line break, and every backslash followed by a closing and
// reopening quote, since cron also reads a backslash before a backslash or "%" as an escape. A
// control character in the word would end the line: callers refuse such words before they get
// here.
std::string CronShellWord(const std::string& word);

// The comment line naming an item in the block: "# " and the name. Markers are found by their
// whole line, so a name that begins as one does ("BEGIN", "END") is written after "# item: ",
// and a control character as "?": no name ends the line or reads as any store's marker.
std::string CronItemComment(const std::string& name);

struct CronItem {
  std::string name;
  std::vector<std::string> lines;  // one per projectable trigger, without line ends
};
// The store's whole block with "\n" line ends, or "" when no item is given.
std::string CronBlockText(const std::string& store, const std::vector<CronItem>& items);

// The crontab text with the store's block replaced by `block` (appended when absent, removed
// when `block` is empty) and the store's lines taken out of the shared block. Nothing when the
// text holds a damaged block (a second BEGIN, a BEGIN or END without its partner, or blocks
// inside each other).
std::optional<std::string> MergeCronBlock(const std::string& crontab, const std::string& store, const std::string& block);

}  // namespace pelmaris::scheduler
