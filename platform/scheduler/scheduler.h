#pragma once
// Scheduled work items of the user: a store of items (<data>/Pelmaris/Scheduler/<name>.job)
// whose daily, weekly and monthly-date triggers are projected into the user's crontab, in a
// block marked with the store's folder. Work runs as the user who registered it; no account password exists here.
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/exceptions.h"
#include "platform/scheduler/task_trigger.h"

namespace pelmaris::scheduler {

constexpr HRESULT S_OK = 0;
constexpr HRESULT SCHED_S_TASK_READY = 0x00041300;
constexpr HRESULT SCHED_S_TASK_RUNNING = 0x00041301;
constexpr HRESULT SCHED_S_TASK_DISABLED = 0x00041302;
constexpr std::uint32_t TASK_FLAG_DISABLED = 0x4;  // the item keeps no crontab line
constexpr HRESULT E_FILE_EXISTS = static_cast<HRESULT>(0x80070050);      // the name is taken
constexpr HRESULT E_FILE_NOT_FOUND = static_cast<HRESULT>(0x80070002);
constexpr HRESULT E_INVALID_NAME = static_cast<HRESULT>(0x8007007B);
constexpr HRESULT E_BAD_FORMAT = static_cast<HRESULT>(0x8007000B);
constexpr HRESULT E_TOO_LONG = static_cast<HRESULT>(0x800700CE);  // a crontab line would be cut
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_ACCESS_DENIED = static_cast<HRESULT>(0x80070005);  // the store is not the user's alone

// The outcome of a scheduler call: a failure carries its code and a text a user can act on
// (crontab's own message when crontab refused).
struct Result {
  HRESULT code = S_OK;
  CString text;
  bool Succeeded() const { return code >= 0; }
};

// Names become file names and crontab comment lines: not empty, no "/", no "..", no control
// characters, not made of dots and blanks alone (such a name reads as a folder's, or as nothing
// in a list), at most 200 bytes (UTF-8). The first fault found, in that order.
enum class NameFault { kNone, kEmpty, kSlash, kDotDot, kControlCharacter, kDotsAndBlanks, kTooLong };
NameFault CheckWorkItemName(const CString& name);
bool IsValidWorkItemName(const CString& name);
// The name without a final ".job" (any case).
CString StripJobSuffix(const CString& name);
// Parameters as a command line splits into arguments: blanks separate, double quotes group,
// and backslashes escape a double quote as the usual command-line rules say (2n backslashes
// before a quote give n and the quote groups; 2n+1 give n and a literal quote). Nothing for an
// unclosed quote.
std::optional<std::vector<CString>> SplitParameters(const CString& parameters);
// One argument quoted so that SplitParameters gives it back unchanged.
CString QuoteParameter(const CString& argument);
// The task program's switch that opens the scheduled-tasks window.
inline constexpr char16_t kScheduledTasksSwitch[] = u"/schedtasks";
// Starts the scheduled-tasks window (the task program with "/schedtasks"), detached, open on
// the properties of item_name when one is given. False when the program could not be started.
bool OpenScheduledTasks(const CString& item_name = {});
// The command line OpenScheduledTasks runs.
std::vector<CString> ScheduledTasksCommand(const CString& item_name = {});
// Whether a cron daemon (a process named cron or crond) runs on this machine.
// PELMARIS_CRON_DAEMONS replaces the names looked for.
bool IsCronRunning();

// At a program's start, before it starts threads or windows: rebuilds the crontab block of the
// running user's store, so that no line outlives its item, in a detached process of its own that
// the start does not wait for. A store folder that does not exist is left uncreated (it has no
// block to rebuild). A failure is written to standard error.
void ProjectAtStartup();

// How a window waits while work that calls crontab (Save, Delete, Project) runs on a thread of
// its own: it is given a test of whether the work has ended, and returns once it has (behind a
// wait dialog, say). Installed by a windowed program on its window's thread; without one, and on
// any other thread, the work runs where it is called. crontab answers within a few seconds or is
// stopped, so the wait is bounded.
using CrontabWait = std::function<void(const std::function<bool()>& ended)>;
void SetCrontabWait(CrontabWait wait);

class Scheduler;
class StoreFolder;

class WorkItem {
 public:
  CString GetName() const { return name_; }
  CString application;
  CString parameters;
  CString working_folder;
  CString comment;
  CString account_name;
  std::vector<TASK_TRIGGER> triggers;
  std::uint32_t flags = 0;  // TASK_FLAG_DISABLED

  // SCHED_S_TASK_RUNNING while the item's lock is held, else SCHED_S_TASK_DISABLED for a
  // disabled item, else SCHED_S_TASK_READY.
  HRESULT GetStatus() const;
  // When the latest run started (its own or cron's), or nothing when the item never ran.
  std::optional<std::time_t> GetMostRecentRunTime() const;
  // The exit code of the latest finished run; nothing while none has finished since the latest
  // start.
  std::optional<int> GetExitCode() const;
  // What the latest run (its own or cron's) wrote to its standard output and error, the end of it
  // when it is long; empty when it wrote nothing.
  CString GetLastRunOutput() const;
  // The first time after `now` that one of the crontab lines fires; nothing for a disabled
  // item or one without such a line.
  std::optional<std::time_t> GetNextRunTime(std::time_t now) const;
  // Starts the application with its arguments in the working folder, detached and holding the
  // item's lock; does nothing while the item runs.
  Result Run() const;
  // Writes the item (atomically, 0600) and projects the whole store into the crontab. When
  // crontab refuses the new text, the old item file stays. The first save of an item keeps the
  // desktop's locale settings, data folders and ODBC settings with it, byte for byte; later saves
  // leave them as they are. An
  // item whose program, working folder, parameters or kept settings hold a control character
  // is refused before anything is written; so is a store folder that is not the user's alone
  // (E_ACCESS_DENIED, saying why: see StoreFolder).
  Result Save();

 private:
  Result SaveHere();
  friend class Scheduler;
  CString name_;
  CString store_folder_;
  CString crontab_user_;
  // The desktop's locale settings, data folders and ODBC settings (name, value bytes), which
  // cron does not set: its line restores them, so that a run reads and writes what the
  // desktop's would.
  std::vector<std::pair<std::string, std::string>> environment_;
  // False until the first save, and for items stored before the locale was kept (their data
  // folders alone are known).
  bool environment_kept_ = false;
};

class Scheduler {
 public:
  // store_folder empty: <data>/Pelmaris/Scheduler. crontab_user empty: the running user's own
  // crontab (another user's needs root).
  explicit Scheduler(CString store_folder = {}, CString crontab_user = {});

  const CString& GetStoreFolder() const { return store_folder_; }
  Result NewWorkItem(const CString& name, WorkItem& item) const;
  Result Activate(const CString& name, WorkItem& item) const;
  // Removes the item, its lock, run record and output, and its crontab lines.
  Result Delete(const CString& name) const;
  // Names of the stored items without ".job", in name order.
  std::vector<CString> Enum() const;

  // Rewrites the store's block of the crontab from the whole store (at every change and when a
  // program starts, so that no line outlives its item). Other stores' blocks stay as they are.
  Result Project() const;

 private:
  friend class WorkItem;
  CString ItemPath(const CString& name) const;
  Result ActivateIn(const StoreFolder& store, const CString& bare, WorkItem& item) const;
  std::vector<CString> EnumIn(const StoreFolder& store) const;
  Result DeleteHere(const CString& name) const;
  Result ProjectLocked(const StoreFolder& store) const;
  CString store_folder_;
  CString crontab_user_;
};

}  // namespace pelmaris::scheduler
