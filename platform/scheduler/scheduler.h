#pragma once
// Scheduled work items of the user: a store of items (<data>/Pelmaris/Scheduler/<name>.job)
// whose daily, weekly and monthly-date triggers are projected into one marked block of the
// user's crontab. Work runs as the user who registered it; no account password exists here.
#include <optional>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/exceptions.h"
#include "platform/scheduler/task_trigger.h"

namespace pelmaris::scheduler {

constexpr HRESULT S_OK = 0;
constexpr HRESULT SCHED_S_TASK_READY = 0x00041300;
constexpr HRESULT SCHED_S_TASK_RUNNING = 0x00041301;
constexpr HRESULT SCHED_S_TASK_DISABLED = 0x00041302;
constexpr HRESULT E_FILE_EXISTS = static_cast<HRESULT>(0x80070050);      // the name is taken
constexpr HRESULT E_FILE_NOT_FOUND = static_cast<HRESULT>(0x80070002);
constexpr HRESULT E_INVALID_NAME = static_cast<HRESULT>(0x8007007B);
constexpr HRESULT E_BAD_FORMAT = static_cast<HRESULT>(0x8007000B);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);

// The outcome of a scheduler call: a failure carries its code and a text a user can act on
// (crontab's own message when crontab refused).
struct Result {
  HRESULT code = S_OK;
  CString text;
  bool Succeeded() const { return code >= 0; }
};

// Names become file names and crontab comment lines: not empty, at most 200 bytes (UTF-8), no
// "/", no "..", no control characters.
bool IsValidWorkItemName(const CString& name);
// The name without a final ".job" (any case).
CString StripJobSuffix(const CString& name);
// Parameters as a command line splits into arguments: blanks separate, double quotes group.
// Nothing for an odd number of double quotes.
std::optional<std::vector<CString>> SplitParameters(const CString& parameters);
// Whether a cron daemon (a process named cron or crond) runs on this machine.
bool IsCronRunning();

class Scheduler;

class WorkItem {
 public:
  CString GetName() const { return name_; }
  CString application;
  CString parameters;
  CString working_folder;
  CString comment;
  CString account_name;
  std::vector<TASK_TRIGGER> triggers;

  // SCHED_S_TASK_RUNNING while the item's lock is held, else SCHED_S_TASK_READY.
  HRESULT GetStatus() const;
  // Starts the application with its arguments in the working folder, detached and holding the
  // item's lock; does nothing while the item runs.
  Result Run() const;
  // Writes the item (atomically, 0600) and projects the whole store into the crontab. When
  // crontab refuses the new text, the old item file stays.
  Result Save();

 private:
  friend class Scheduler;
  CString name_;
  CString store_folder_;
  CString crontab_user_;
  // Captured at registration so that cron (which sets neither) finds the same folders.
  CString data_home_;
  CString config_home_;
};

class Scheduler {
 public:
  // store_folder empty: <data>/Pelmaris/Scheduler. crontab_user empty: the running user's own
  // crontab (another user's needs root).
  explicit Scheduler(CString store_folder = {}, CString crontab_user = {});

  const CString& GetStoreFolder() const { return store_folder_; }
  Result NewWorkItem(const CString& name, WorkItem& item) const;
  Result Activate(const CString& name, WorkItem& item) const;
  // Removes the item and its crontab lines.
  Result Delete(const CString& name) const;
  // Names of the stored items without ".job", in name order.
  std::vector<CString> Enum() const;

  // Rewrites the marked block of the crontab from the whole store.
  Result Project() const;

 private:
  friend class WorkItem;
  CString ItemPath(const CString& name) const;
  CString store_folder_;
  CString crontab_user_;
};

}  // namespace pelmaris::scheduler
