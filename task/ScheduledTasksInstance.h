#pragma once
// One scheduled-tasks window per user and store: the window that is open listens on a local
// socket, and a later start hands its request (bring the window to the front, perhaps open one
// item's properties) to it instead of opening a second window.
#include <optional>

#include "platform/core/cstring.h"

class ScheduledTasksInstance {
 public:
  // Listens for the store's window; nothing when another window listens already.
  static std::optional<ScheduledTasksInstance> Claim(const CString& store_folder);
  // Gives the open window of the store the item whose properties to open (empty: only to the
  // front). False when no window of the store is open.
  static bool HandOver(const CString& store_folder, const CString& item_name);

  ScheduledTasksInstance(ScheduledTasksInstance&& other) noexcept;
  ScheduledTasksInstance& operator=(ScheduledTasksInstance&& other) noexcept;
  ScheduledTasksInstance(const ScheduledTasksInstance&) = delete;
  ScheduledTasksInstance& operator=(const ScheduledTasksInstance&) = delete;
  ~ScheduledTasksInstance();

  // A request that came in since the last call, without waiting: the item name, empty for
  // "to the front"; nothing when none came.
  std::optional<CString> TakeRequest();

 private:
  explicit ScheduledTasksInstance(int socket) : socket_(socket) {}
  int socket_ = -1;
};
