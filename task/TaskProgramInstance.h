#pragma once
// One windowed task program per user and data folder: the running one listens on a socket file
// in the user's own private runtime folder, and a later start hands its job to it (bring the window to the front, open an item's
// properties, import a task request) instead of opening a second list. The running program reads
// the requests on a thread of its own and answers each start that it took its job; a start
// without that answer within a few seconds has handed over nothing.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/cstring.h"
#include "task/TaskDispatch.h"

// A later start's job and its one argument: the item name of the scheduled-tasks window (may be
// empty), or the path of the task request to import.
struct TaskProgramRequest {
  TaskJob job = TaskJob::ShowTaskList;
  CString argument;
};

class TaskProgramInstance {
 public:
  enum class HandOverResult {
    kTaken,      // the running program answered that it took the job
    kNoProgram,  // no program of this user runs for the store
    kNoAnswer,   // one runs but did not take the job in time (busy, stopped) or refused it
  };

  // Listens for the store's later starts; nothing when another program listens already.
  static std::optional<TaskProgramInstance> Claim(const CString& store_folder);
  // Gives the running program of the store the request and waits a few seconds at most for its
  // answer.
  static HandOverResult HandOver(const CString& store_folder, const TaskProgramRequest& request);

  // The socket file the store's program listens on (task-<hash of the store>.sock in the
  // hand-over folder); empty when the user has no private folder for it.
  static std::filesystem::path SocketPath(const CString& store_folder);

  TaskProgramInstance(TaskProgramInstance&& other) noexcept;
  TaskProgramInstance& operator=(TaskProgramInstance&& other) noexcept;
  ~TaskProgramInstance();

  // A job taken since the last call, without waiting; nothing when none came. A request file to
  // import has been moved into a temporary folder of this program's own by then.
  std::optional<TaskProgramRequest> TakeRequest();
  // Takes no more jobs (the program is ending): a later start finds no program and becomes it.
  // Jobs taken before stay for TakeRequest.
  void StopListening();

 private:
  struct Server;
  explicit TaskProgramInstance(std::unique_ptr<Server> server);
  std::unique_ptr<Server> server_;
};
