#pragma once
// One windowed task program per user and data folder: the running one listens on a local
// socket, and a later start hands its job to it (bring the window to the front, open an item's
// properties, import a task request) instead of opening a second list.
#include <optional>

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
  // Listens for the store's later starts; nothing when another program listens already.
  static std::optional<TaskProgramInstance> Claim(const CString& store_folder);
  // Gives the running program of the store the request. False when none runs.
  static bool HandOver(const CString& store_folder, const TaskProgramRequest& request);

  TaskProgramInstance(TaskProgramInstance&& other) noexcept;
  TaskProgramInstance& operator=(TaskProgramInstance&& other) noexcept;
  TaskProgramInstance(const TaskProgramInstance&) = delete;
  TaskProgramInstance& operator=(const TaskProgramInstance&) = delete;
  ~TaskProgramInstance();

  // A request that came in since the last call, without waiting; nothing when none came.
  std::optional<TaskProgramRequest> TakeRequest();

 private:
  explicit TaskProgramInstance(int socket) : socket_(socket) {}
  int socket_ = -1;
};
